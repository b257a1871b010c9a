#include "disc_scenarios.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "sys/firmware.h"

namespace game {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t RecordsStart = 1024;
constexpr uint32_t RecordBytes = 16;
constexpr uint32_t Mc1EntriesStart = 16;
constexpr uint32_t Mc1EntryBytes = 32;
constexpr uint32_t Mc1NameBytes = 24;  // then the copy's offset and size in the mc1 file

uint32_t le32(const Bytes& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

std::optional<Bytes> readWhole(const std::string& path, uint32_t size) {
    const SceUID fd = sceIoOpen(path.c_str(), 1, 0777);
    if (fd < 0) return std::nullopt;
    Bytes bytes(size);
    uint32_t got = 0;
    while (got < size) {
        const int n = sceIoRead(fd, bytes.data() + got, size - got);
        if (n <= 0) break;
        got += uint32_t(n);
    }
    sceIoClose(fd);
    if (got != size) return std::nullopt;
    return bytes;
}

std::optional<Bytes> readFileList() {
    const SceUID fd = sceIoOpen(FileListPath, 1, 0777);
    if (fd < 0) return std::nullopt;
    const SceOff size = sceIoLseek(fd, 0, 2);
    sceIoClose(fd);
    if (size <= 0) return std::nullopt;
    return readWhole(FileListPath, uint32_t(size));
}

std::optional<Bytes> readSectors(uint32_t sector, uint32_t size) {
    char path[64];
    std::snprintf(path, sizeof path, "disc0:/sce_lbn0x%x_size0x%x", sector, size);
    return readWhole(path, size);
}

struct Record {
    std::string name;
    uint32_t extension;
    uint32_t sector;
    uint32_t size;
};

uint32_t extensionNumber(const Bytes& list, const char* name) {
    uint32_t number = 0;
    for (uint32_t at = 4; at + 4 <= RecordsStart && at + 4 <= list.size() && list[at] != 0; at += 4)
        if (std::memcmp(list.data() + at, name, 4) == 0) number = at / 4;
    return number;
}

std::vector<Record> records(const Bytes& list) {
    std::vector<Record> all;
    for (size_t at = RecordsStart; at + RecordBytes <= list.size(); at += RecordBytes) {
        const uint32_t location = le32(list, at + 12);
        if (location >> 24 == 0) continue;
        const char* name = reinterpret_cast<const char*>(list.data() + at);
        all.push_back({std::string(name, strnlen(name, 8)), location >> 24, location & 0xFFFFFF, le32(list, at + 8)});
    }
    return all;
}

std::optional<DiscScenario> fromMc1(const Record& record, const std::string& fileName) {
    const std::optional<Bytes> mc1 = readSectors(record.sector, record.size);
    if (!mc1 || mc1->size() < 4) return std::nullopt;
    const uint32_t count = le32(*mc1, 0);
    for (uint32_t j = 0; j < count; ++j) {
        const size_t at = Mc1EntriesStart + size_t(Mc1EntryBytes) * j;
        if (at + Mc1EntryBytes > mc1->size()) break;
        const char* name = reinterpret_cast<const char*>(mc1->data() + at);
        if (std::string(name, strnlen(name, Mc1NameBytes)) != fileName) continue;
        const uint32_t offset = le32(*mc1, at + 24), size = le32(*mc1, at + 28);
        if (uint64_t(offset) + size > mc1->size()) return std::nullopt;
        return DiscScenario{std::string(mc1->begin() + offset, mc1->begin() + offset + size),
                            "mc1 " + record.name + " entry " + std::to_string(j)};
    }
    return std::nullopt;
}

}  // namespace

std::optional<DiscScenario> loadScenarioFromDisc(const std::string& name) {
    const std::optional<Bytes> list = readFileList();
    if (!list) return std::nullopt;
    const uint32_t bin = extensionNumber(*list, "bin"), mc1 = extensionNumber(*list, "mc1");
    const std::vector<Record> all = records(*list);
    for (const Record& record : all)
        if (mc1 != 0 && record.extension == mc1)
            if (std::optional<DiscScenario> copy = fromMc1(record, name + ".bin")) return copy;
    const Record* chosen = nullptr;
    for (const Record& record : all)
        if (bin != 0 && record.extension == bin && record.name == name) chosen = &record;
    if (chosen == nullptr) return std::nullopt;
    const std::optional<Bytes> bytes = readSectors(chosen->sector, chosen->size);
    if (!bytes) return std::nullopt;
    return DiscScenario{std::string(bytes->begin(), bytes->end()), "bin sector " + std::to_string(chosen->sector)};
}

}  // namespace game
