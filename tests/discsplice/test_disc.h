#pragma once

// Real ISO 9660 images for the tests: a folder is laid out, xorriso builds the image, and the file
// list inside it is then patched to point at the extents xorriso gave the files.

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
    std::map<std::string, Bytes> files;                  // root files besides data.lst, 8.3 lowercase
    std::vector<std::string> slots{"bin", "mc1", "dat"};  // extension table, each padded to 4 bytes
    std::vector<ListRecord> records;
    Identifier identifier = Identifier::Plain;
};

struct Extent {
    std::uint32_t sector = 0;
    std::uint32_t size = 0;
};

struct Disc {
    fs::path image;
    std::map<std::string, Extent> extents;  // by lowercase name without version, data.lst included
    std::map<std::string, Bytes> files;     // the files as laid out, data.lst as patched
};

Disc buildDisc(const fs::path& work, const DiscLayout& layout);

// Three scenario files, an mc1 file naming them and a file of another extension that ends last.
DiscLayout gameLayout();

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

// Every file of the image's directory tree, read by pycdlib, by lowercase name without version.
std::map<std::string, Bytes> readIsoTree(const fs::path& image, const fs::path& work);

// A fresh, empty folder under the system's temporary folder.
fs::path freshFolder(const std::string& name);

}  // namespace disctest
