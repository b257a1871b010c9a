/*
 * Resolves a scenario name to script bytes, going through the firmware's file calls for each read.
 * The file list is read whole and turned into records; the mc1 records are searched first, in list
 * order, and the bin records only after them. Both kinds of file are then fetched by sector and
 * size rather than by path. A failure comes back as an empty optional with a text in `why`, and
 * within the mc1 search an empty `why` means only that this file lacks the name, so the search
 * goes on.
 */
#include "game/disc_scenarios.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/little_endian.h"
#include "sys/firmware.h"

namespace game {
namespace {

using Bytes = std::vector<uint8_t>;

// The bytes before the records hold extension names of 4 bytes each. A record is 8 bytes of name,
// a size word at 8 and a location word at 12.
constexpr uint32_t RecordsStart = 1024;
constexpr uint32_t RecordBytes = 16;
constexpr uint32_t Mc1EntriesStart = 16;
constexpr uint32_t Mc1EntryBytes = 32;
constexpr uint32_t Mc1NameBytes = 24;  // then the copy's offset and size in the mc1 file

uint32_t readU32(const Bytes& bytes, size_t at) { return parlando::readU32(bytes.data() + at); }

// The whole file, sized by the disc before anything is allocated: a record's claimed size only
// reaches here once disc0 has opened a run of that size.
std::optional<Bytes> readWhole(const std::string& path) {
    const SceUID fd = sceIoOpen(path.c_str(), 1, 0777);
    if (fd < 0) return std::nullopt;
    // Whence 2 seeks to the end, which yields the size; the position must return to 0 before the
    // read loop.
    const SceOff size = sceIoLseek(fd, 0, 2);
    std::optional<Bytes> bytes;
    // The upper limit keeps the remaining count within the 32 bits that sceIoRead takes.
    if (size >= 0 && size <= SceOff(UINT32_MAX) && sceIoLseek(fd, 0, 0) == 0) {
        bytes.emplace(size_t(size));
        size_t got = 0;
        // A read may give fewer bytes than asked, so it repeats until the buffer is full or a call
        // returns zero or an error.
        while (got < bytes->size()) {
            const int n = sceIoRead(fd, bytes->data() + got, uint32_t(bytes->size() - got));
            if (n <= 0) break;
            got += size_t(n);
        }
        // A file that ends early yields nothing rather than a cut script, while an empty file
        // yields an empty vector.
        if (got != bytes->size()) bytes.reset();
    }
    sceIoClose(fd);
    return bytes;
}

struct Record {
    std::string name;
    uint32_t extension;
    uint32_t sector;
    uint32_t size;
};

// Sector 0x1234 with size 2048 becomes "disc0:/sce_lbn0x1234_size0x800"; both numbers are
// hexadecimal.
std::optional<Bytes> readSectors(const Record& record) {
    char path[64];
    std::snprintf(path, sizeof path, "disc0:/sce_lbn0x%x_size0x%x", record.sector, record.size);
    return readWhole(path);
}

std::string unreadable(const char* kind, const Record& record) {
    return std::string("the file list's ") + kind + " record " + record.name + " (sector " +
           std::to_string(record.sector) + ", " + std::to_string(record.size) + " bytes) cannot be read from the disc";
}

// The number is the name's slot: "bin" at byte 12 gives 3. Slot 0 is skipped so that 0 can mean
// absent. The four compared bytes include the terminator, and with duplicates the last slot wins.
uint32_t extensionNumber(const Bytes& list, const char* name) {
    uint32_t number = 0;
    for (uint32_t at = 4; at + 4 <= RecordsStart && at + 4 <= list.size() && list[at] != 0; at += 4)
        if (std::memcmp(list.data() + at, name, 4) == 0) number = at / 4;
    return number;
}

std::vector<Record> records(const Bytes& list) {
    std::vector<Record> all;
    for (size_t at = RecordsStart; at + RecordBytes <= list.size(); at += RecordBytes) {
        // The top byte is the extension and the low 24 bits the sector: 0x03001234 is extension 3
        // at sector 0x1234. Extension 0 marks a record to skip.
        const uint32_t location = readU32(list, at + 12);
        if (location >> 24 == 0) continue;
        const char* name = reinterpret_cast<const char*>(list.data() + at);
        // A name that fills all 8 bytes has no terminator, hence strnlen.
        all.push_back({std::string(name, strnlen(name, 8)), location >> 24, location & 0xFFFFFF, readU32(list, at + 8)});
    }
    return all;
}

// The copy that the mc1 file at `record` carries of `fileName`; none, with `why` empty, when no
// entry names it.
std::optional<DiscScenario> fromMc1(const Record& record, const std::string& fileName, std::string& why) {
    const std::optional<Bytes> mc1 = readSectors(record);
    if (!mc1) {
        why = unreadable("mc1", record);
        return std::nullopt;
    }
    const uint32_t count = mc1->size() < 4 ? 0 : readU32(*mc1, 0);
    for (uint32_t j = 0; j < count; ++j) {
        const size_t at = Mc1EntriesStart + size_t(Mc1EntryBytes) * j;
        // The count comes from the file itself, so the walk also ends at the first entry that
        // would not fit whole.
        if (at + Mc1EntryBytes > mc1->size()) break;
        const char* name = reinterpret_cast<const char*>(mc1->data() + at);
        if (std::string(name, strnlen(name, Mc1NameBytes)) != fileName) continue;
        const uint32_t offset = readU32(*mc1, at + 24), size = readU32(*mc1, at + 28);
        const std::string origin = "mc1 " + record.name + " entry " + std::to_string(j);
        // The sum is made in 64 bits: offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32
        // bits and pass the test.
        if (uint64_t(offset) + size > mc1->size()) {
            why = origin + " (offset " + std::to_string(offset) + ", " + std::to_string(size) +
                  " bytes) runs past the mc1 file's end (" + std::to_string(mc1->size()) + " bytes)";
            return std::nullopt;
        }
        return DiscScenario{std::string(mc1->begin() + offset, mc1->begin() + offset + size), origin};
    }
    return std::nullopt;
}

}  // namespace

std::optional<DiscScenario> loadScenarioFromDisc(const std::string& name, std::string& why) {
    const std::optional<Bytes> list = readWhole(FileListPath);
    if (!list) {
        why = std::string("the disc has no readable file list ") + FileListPath;
        return std::nullopt;
    }
    const uint32_t bin = extensionNumber(*list, "bin"), mc1 = extensionNumber(*list, "mc1");
    const std::vector<Record> all = records(*list);
    why.clear();
    for (const Record& record : all)
        if (mc1 != 0 && record.extension == mc1) {
            std::optional<DiscScenario> copy = fromMc1(record, name + ".bin", why);
            // A damaged matching entry ends the load here instead of falling back to later mc1
            // files or the bin record.
            if (copy || !why.empty()) return copy;
        }
    // Points into `all`, which must outlive it unchanged. The loop has no break, so the last
    // record of that name is taken.
    const Record* chosen = nullptr;
    for (const Record& record : all)
        if (bin != 0 && record.extension == bin && record.name == name) chosen = &record;
    if (chosen == nullptr) {
        why = "the disc's file list holds no scenario " + name + ".bin";
        return std::nullopt;
    }
    const std::optional<Bytes> bytes = readSectors(*chosen);
    if (!bytes) {
        why = unreadable("bin", *chosen);
        return std::nullopt;
    }
    return DiscScenario{std::string(bytes->begin(), bytes->end()), "bin sector " + std::to_string(chosen->sector)};
}

}  // namespace game
