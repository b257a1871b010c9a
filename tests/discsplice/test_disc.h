#pragma once

// Real ISO 9660 images for the tests: a folder is laid out, a mastering tool (xorriso by default)
// builds the image, and the file list inside it is then patched to point at the extents the files got.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace disctest {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t Bin = 1;
inline constexpr std::uint32_t Mc1 = 2;
inline constexpr std::uint32_t Dat = 3;
inline constexpr std::size_t VolumeSizeOffset = 16 * 2048 + 80;

Bytes pattern(std::size_t size, std::uint8_t seed);
Bytes readBytes(const fs::path& path);
void writeBytes(const fs::path& path, const Bytes& bytes);
std::uint32_t le32(const Bytes& bytes, std::size_t offset);
std::uint32_t be32(const Bytes& bytes, std::size_t offset);
void putLe32(Bytes& bytes, std::size_t offset, std::uint32_t value);
std::uint64_t span(std::uint64_t size);

// An mc1 file with the given entry count and entry names at 16 + 32 * j.
Bytes mc1File(std::uint32_t count, const std::vector<std::string>& names);

struct ListRecord {
    std::string name;
    std::uint32_t extension = 0;
    std::string target;  // ISO file whose extent the record takes; empty: sector and size as given
    std::uint32_t sector = 0;
    std::uint32_t size = 0;
};

// How "data.lst" is spelled in its directory record.
enum class Identifier { Plain, Versioned, Capitals };

struct DiscLayout {
    // Files besides data.lst by path from the root ("PSP_GAME/PARAM.SFO"), 8.3 names.
    std::map<std::string, Bytes> files;
    std::string listFolder;                               // where data.lst goes: "" is the root
    std::vector<std::string> slots{"bin", "mc1", "dat"};  // extension table, each padded to 4 bytes
    std::vector<ListRecord> records;                      // targets are paths as in files
    Identifier identifier = Identifier::Plain;
    // A mkisofs-style command and its options, to which "-o IMAGE TREE" is added; empty: xorriso's
    // own commands without Rock Ridge and Joliet, as identifier says.
    std::string mastering;
};

struct Extent {
    std::uint32_t sector = 0;
    std::uint32_t size = 0;
};

struct Disc {
    fs::path image;
    std::string list;                       // the key of data.lst below
    std::map<std::string, Extent> extents;  // by lowercase path without version, data.lst included
    std::map<std::string, Bytes> files;     // the same keys: the files as laid out, data.lst as patched
};

std::string lowercase(std::string text);

Disc buildDisc(const fs::path& work, const DiscLayout& layout);

// The common mastering tools with the options that keep "data.lst" as it is spelled: xorriso and
// genisoimage, with and without Rock Ridge and Joliet, at each ISO 9660 level, padded and not.
struct Mastering {
    const char* name;
    std::string command;
};
const std::vector<Mastering>& masterings();

// Three scenario files, an mc1 file naming them and a file of another extension that ends last.
DiscLayout gameLayout();

// The game's files of gameLayout in listFolder, beside a handheld disc's own: UMD_DATA.BIN,
// PSP_GAME/PARAM.SFO, PSP_GAME/SYSDIR/EBOOT.BIN, and a movie that the file list does not name, in
// listFolder, where the tools lay it out behind the listed files.
DiscLayout handheldLayout(const std::string& listFolder);

struct ImageRecord {
    std::size_t offset = 0;
    std::string name;
    std::uint32_t size = 0;
    std::uint32_t sector = 0;
    std::uint32_t extension = 0;
};

// The file list's records as they stand in the image (empty slots included).
std::vector<ImageRecord> imageRecords(const Bytes& image, const Extent& list);
Bytes imageBytes(const Bytes& image, std::uint64_t sector, std::uint64_t size);

// Every file of the image's directory trees as pycdlib reads them, by lowercase path without version:
// the ISO 9660 tree, and Joliet's and Rock Ridge's where the image has them.
struct IsoTrees {
    std::map<std::string, Bytes> iso;
    std::map<std::string, Bytes> joliet;
    std::map<std::string, Bytes> rockRidge;
};
IsoTrees readIsoTrees(const fs::path& image, const fs::path& work);

// A fresh, empty folder under the system's temporary folder.
fs::path freshFolder(const std::string& name);

}  // namespace disctest
