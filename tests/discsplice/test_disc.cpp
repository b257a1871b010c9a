/*
 * Lays a folder out, lets a mastering command turn it into an ISO image, and asks xorriso which
 * sectors each file received. The file list starts as zeros at its final size and is overwritten
 * in place once those sectors are known, so the image is never laid out twice. The reading half
 * takes an image apart again, either as raw list records and sectors or as whole directory trees.
 * Both halves meet on one kind of key, the lowercase path without version. Failed commands and
 * writes throw instead of returning a half-built disc.
 */
#include "test_disc.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "test_files.h"

namespace disctest {
namespace {

using testing_media::shellQuoted;

// Each command starts the log afresh, so a caller that parses it must do so before the next
// command uses the same path. Error output lands there too, mixed with the report.
void shell(const std::string& command, const fs::path& log) {
    const std::string full = command + " >" + shellQuoted(log.string()) + " 2>&1";
    if (std::system(full.c_str()) != 0) throw std::runtime_error("failed: " + full);
}

// Turns "/PSP_GAME/DATA.LST;1" into "psp_game/data.lst", the form that the maps of Disc use as
// keys.
std::string isoName(std::string name) {
    if (!name.empty() && name.front() == '/') name.erase(0, 1);
    if (const auto version = name.find(';'); version != std::string::npos) name.erase(version);
    return lowercase(name);
}

std::map<std::string, Bytes> filesBelow(const fs::path& folder) {
    std::map<std::string, Bytes> files;
    // A tree that was not extracted has no folder and reads as an empty map instead of throwing.
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).generic_string()] = readBytes(entry.path());
    }
    return files;
}

// Plain leaves the switch and gets both relaxations; the other two spellings each get just one, so
// Versioned keeps its version and Capitals its upper case.
const char* compliance(Identifier identifier) {
    switch (identifier) {
        case Identifier::Versioned: return "lowercase";
        case Identifier::Capitals: return "omit_version";
        case Identifier::Plain: break;
    }
    return "lowercase:omit_version";
}

// "File data lba:  0 ,  54 ,  3 ,  5000 , '/a.bin'" for every file of the image.
std::map<std::string, Extent> reportExtents(const fs::path& image, const fs::path& log) {
    shell("xorriso -indev " + shellQuoted(image.string()) + " -find / -exec report_lba --", log);
    std::map<std::string, Extent> extents;
    const Bytes report = readBytes(log);
    std::istringstream lines(std::string(report.begin(), report.end()));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("File data lba:", 0) != 0) continue;
        std::vector<std::string> fields;
        // The example line splits into " 0 ", " 54 ", " 3 ", " 5000 " and " '/a.bin'": field 1 is
        // the start sector and field 3 the size in bytes. std::stoul skips the leading blanks and
        // stops at the trailing ones. A path must hold no comma, since field 4 would end there.
        std::istringstream parts(line.substr(line.find(':') + 1));
        for (std::string field; std::getline(parts, field, ',');) fields.push_back(field);
        const auto first = fields[4].find('\'');
        const std::string path = fields[4].substr(first + 1, fields[4].rfind('\'') - first - 1);
        extents[isoName(path)] = Extent{static_cast<std::uint32_t>(std::stoul(fields[1])),
                                        static_cast<std::uint32_t>(std::stoul(fields[3]))};
    }
    return extents;
}

// The list is a 1024-byte head with the extension table, then 16 bytes per record: name at 0, size
// at 8, location at 12. Unused bytes stay zero.
Bytes fileList(const DiscLayout& layout, const std::map<std::string, Extent>& extents) {
    Bytes list(1024 + 16 * layout.records.size(), 0);
    for (std::size_t k = 0; k < layout.slots.size(); ++k) {
        // Extension numbers count from 1 and the first four bytes stay empty, so number n sits at
        // byte 4 * n: "bin" at 4, "mc1" at 8, "dat" at 12.
        std::copy(layout.slots[k].begin(), layout.slots[k].end(), list.begin() + 4 * (k + 1));
    }
    for (std::size_t i = 0; i < layout.records.size(); ++i) {
        const ListRecord& record = layout.records[i];
        const std::size_t offset = 1024 + 16 * i;
        Extent extent{record.sector, record.size};
        // A target that is not in the image makes at() throw, so a mistyped layout fails here and
        // not in a later comparison.
        if (!record.target.empty()) extent = extents.at(lowercase(record.target));
        std::copy(record.name.begin(), record.name.end(), list.begin() + offset);
        putLe32(list, offset + 8, extent.size);
        // The extension takes the top byte and the sector the low 24 bits: extension 1 at sector
        // 54 gives 0x01000036. A sector must stay below 0x1000000 or it would run into the
        // extension.
        putLe32(list, offset + 12, record.extension << 24 | extent.sector);
    }
    return list;
}

}  // namespace

// The bytes depend on size and seed alone, so a test can rebuild the expected content instead of
// keeping it. With the same seed, a shorter pattern is the beginning of a longer one.
Bytes pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    std::uint32_t state = 0x9E3779B9u * (seed + 1u);
    for (auto& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24 | 1u);  // never zero, so zero fill stands out
    }
    return bytes;
}

// A file that cannot be opened reads as empty, without an error.
Bytes readBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

// The top byte is widened before its shift because 0x80 or more shifted by 24 does not fit an int.
// The caller makes sure that four bytes exist at o.
std::uint32_t le32(const Bytes& b, std::size_t o) {
    return b[o] | b[o + 1] << 8 | b[o + 2] << 16 | static_cast<std::uint32_t>(b[o + 3]) << 24;
}

std::uint32_t be32(const Bytes& b, std::size_t o) {
    return static_cast<std::uint32_t>(b[o]) << 24 | b[o + 1] << 16 | b[o + 2] << 8 | b[o + 3];
}

void putLe32(Bytes& b, std::size_t o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[o + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Gives 1 for 0 bytes, 3 for 5000 and 2 for exactly 2048: a file that fills its last sector counts
// one sector more.
std::uint64_t span(std::uint64_t size) {
    return size / 2048 + 1;
}

Bytes mc1File(std::uint32_t count, const std::vector<std::string>& names) {
    // The 0xEE filler stays in bytes 4 to 15 and in the last 8, so a stray write there shows. The
    // count is free to differ from the number of names, and a name must fit its 32 bytes.
    Bytes mc1(16 + 32 * names.size() + 8, 0xEE);
    putLe32(mc1, 0, count);
    for (std::size_t j = 0; j < names.size(); ++j) {
        std::fill_n(mc1.begin() + 16 + 32 * j, 32, 0);
        std::copy(names[j].begin(), names[j].end(), mc1.begin() + 16 + 32 * j);
    }
    return mc1;
}

Disc buildDisc(const fs::path& work, const DiscLayout& layout) {
    const fs::path tree = work / "tree";
    Disc disc{work / "game.iso", lowercase((fs::path(layout.listFolder) / "data.lst").generic_string()), {}, {}};
    for (const auto& [path, bytes] : layout.files) {
        fs::create_directories((tree / path).parent_path());
        writeBytes(tree / path, bytes);
        disc.files[lowercase(path)] = bytes;
    }
    fs::create_directories(tree / layout.listFolder);
    // The mastering tool reserves sectors by this size, five records giving 1104 bytes, so the
    // real list later fits the same extent exactly.
    writeBytes(tree / layout.listFolder / "data.lst", Bytes(1024 + 16 * layout.records.size(), 0));
    // An image left at this path goes first, so that the tool does not meet a medium that already
    // has content.
    fs::remove(disc.image);
    const std::string image = shellQuoted(disc.image.string());
    if (layout.mastering.empty()) {
        shell("xorriso -outdev " + image + " -rockridge off -joliet off -padding 0 -compliance " +
                  compliance(layout.identifier) + " -map " + shellQuoted(tree.string()) + " / -commit",
              work / "mastering.log");
    } else {
        shell(layout.mastering + " -o " + image + " " + shellQuoted(tree.string()), work / "mastering.log");
    }
    // The sectors exist only once the image is built, which is why the list is made after this
    // step.
    disc.extents = reportExtents(disc.image, work / "mastering.log");
    const Bytes list = fileList(layout, disc.extents);
    // Opening for both reading and writing keeps the image's content; output mode alone would
    // truncate it.
    std::fstream file(disc.image, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(disc.extents.at(disc.list).sector) * 2048);
    file.write(reinterpret_cast<const char*>(list.data()), static_cast<std::streamsize>(list.size()));
    if (!file) throw std::runtime_error("cannot patch the file list");
    disc.files[disc.list] = list;
    return disc;
}

DiscLayout gameLayout() {
    DiscLayout layout;
    // The mc1 file names "zz.bin", which is not on the disc, while the list has a "zz" of
    // extension Dat: same name, other extension.
    layout.files = {
        {"a.bin", pattern(5000, 1)},
        {"b.bin", pattern(3000, 2)},
        {"c.bin", pattern(100, 3)},
        {"ev.mc1", mc1File(4, {"a.bin", "b.bin", "zz.bin", "c.bin"})},
        {"zz.dat", pattern(2500, 4)},
    };
    layout.records = {
        {"a", Bin, "a.bin"}, {"b", Bin, "b.bin"}, {"c", Bin, "c.bin"}, {"ev", Mc1, "ev.mc1"}, {"zz", Dat, "zz.dat"},
    };
    return layout;
}

const std::vector<Mastering>& masterings() {
    // Hides the function lowercase inside this body. It must stand before the table, whose first
    // initialization reads it.
    static const std::string lowercase = " -allow-lowercase -N -relaxed-filenames";
    static const std::vector<Mastering> tools = {
        {"XorrisoRockRidge", "xorriso -as mkisofs" + lowercase + " -l"},
        {"XorrisoRockRidgeJoliet", "xorriso -as mkisofs" + lowercase + " -l -J"},
        {"XorrisoPlain", "xorriso -as mkisofs" + lowercase + " -l --norock"},
        {"GenisoimageLevel1", "genisoimage -quiet -iso-level 1" + lowercase},
        {"GenisoimageLevel2Joliet", "genisoimage -quiet -iso-level 2" + lowercase + " -J"},
        {"GenisoimageLevel3RockRidgeUnpadded", "genisoimage -quiet -iso-level 3" + lowercase + " -R -no-pad"},
        {"GenisoimageLevel3RockRidgeJoliet", "genisoimage -quiet -iso-level 3" + lowercase + " -R -J"},
    };
    return tools;
}

DiscLayout handheldLayout(const std::string& listFolder) {
    const DiscLayout game = gameLayout();
    DiscLayout layout;
    layout.listFolder = listFolder;
    const std::string prefix = listFolder.empty() ? "" : listFolder + "/";
    for (const auto& [name, bytes] : game.files) layout.files[prefix + name] = bytes;
    // Copied by value so that the target can take the folder prefix; the record's own name stays
    // bare, "a" with target "PSP_GAME/USRDIR/a.bin".
    for (ListRecord record : game.records) {
        record.target = prefix + record.target;
        layout.records.push_back(record);
    }
    layout.files["UMD_DATA.BIN"] = pattern(64, 30);
    layout.files["PSP_GAME/PARAM.SFO"] = pattern(900, 31);
    layout.files["PSP_GAME/SYSDIR/EBOOT.BIN"] = pattern(9000, 32);
    layout.files[prefix + "zzmovie.pmf"] = pattern(7000, 33);
    return layout;
}

std::vector<ImageRecord> imageRecords(const Bytes& image, const Extent& list) {
    std::vector<ImageRecord> records;
    const std::size_t base = static_cast<std::size_t>(list.sector) * 2048;
    // Stops before a record that would not fit whole. The stored offset counts from the start of
    // the list, not of the image.
    for (std::size_t offset = 1024; offset + 16 <= list.size; offset += 16) {
        const std::size_t at = base + offset;
        std::string name(reinterpret_cast<const char*>(&image[at]), 8);
        // A name of fewer than 8 characters ends at its first zero; one of exactly 8 has no
        // terminator and is kept whole.
        name.erase(std::find(name.begin(), name.end(), '\0'), name.end());
        const std::uint32_t location = le32(image, at + 12);
        records.push_back({offset, name, le32(image, at + 8), location & 0xFFFFFF, location >> 24});
    }
    return records;
}

Bytes imageBytes(const Bytes& image, std::uint64_t sector, std::uint64_t size) {
    const std::uint64_t start = sector * 2048;
    if (start + size > image.size()) throw std::runtime_error("extent past the end of the image");
    return Bytes(image.begin() + static_cast<std::ptrdiff_t>(start),
                 image.begin() + static_cast<std::ptrdiff_t>(start + size));
}

IsoTrees readIsoTrees(const fs::path& image, const fs::path& work) {
    const fs::path out = work / "extracted";
    // Files from an earlier extraction would otherwise be reported as part of this image.
    fs::remove_all(out);
    fs::create_directories(out);
    shell(std::string(DISCSPLICE_PYTHON) + " " + shellQuoted(std::string(DISCSPLICE_TEST_DIR) + "/iso_tree.py") + " " +
              shellQuoted(image.string()) + " " + shellQuoted(out.string()),
          work / "pycdlib.log");
    return {filesBelow(out / "iso"), filesBelow(out / "joliet"), filesBelow(out / "rockridge")};
}

std::string lowercase(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 0x7F can be as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

fs::path freshFolder(const std::string& name) {
    // The process id keeps test processes that run at the same time out of each other's folders.
    const fs::path folder = fs::temp_directory_path() / ("discsplice-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

}  // namespace disctest
