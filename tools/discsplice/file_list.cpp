/*
 * Decodes the file list from a byte span and patches it in place. The extension table yields the
 * numbers by which records refer to bin and mc1. Each record read keeps its byte offset, and that
 * offset is what updateRecord needs to rewrite the same slot later.
 */
#include "file_list.h"

#include <algorithm>
#include <cstring>

#include "byte_order.h"

namespace discsplice {
namespace {

constexpr std::size_t SlotBytes = 4;
constexpr std::size_t SizeInRecord = 8;
constexpr std::size_t LocationInRecord = 12;
constexpr std::uint32_t SectorMask = 0xFFFFFF;

// Compares four bytes, the closing zero included, so a slot holding "binx" does not match "bin".
bool slotNames(std::span<const std::uint8_t> slot, const char (&name)[4]) {
    return std::memcmp(slot.data(), name, SlotBytes) == 0;
}

}  // namespace

ExtensionNumbers readExtensionNumbers(std::span<const std::uint8_t> list) {
    ExtensionNumbers numbers;
    // Starting at slot 1 leaves number 0 free to mean not found. If a name occurs twice, the later
    // slot wins.
    for (std::size_t offset = SlotBytes; offset + SlotBytes <= list.size() && list[offset] != 0;
         offset += SlotBytes) {
        const auto slot = list.subspan(offset, SlotBytes);
        const auto number = static_cast<std::uint32_t>(offset / SlotBytes);
        if (slotNames(slot, "bin")) {
            numbers.bin = number;
        } else if (slotNames(slot, "mc1")) {
            numbers.mc1 = number;
        }
    }
    return numbers;
}

std::vector<FileRecord> readRecords(std::span<const std::uint8_t> list) {
    std::vector<FileRecord> records;
    for (std::size_t offset = RecordsOffset; offset + RecordBytes <= list.size(); offset += RecordBytes) {
        const std::uint32_t location = readLe32(list, offset + LocationInRecord);
        if ((location >> 24) == 0) continue;
        const auto name = list.subspan(offset, RecordNameBytes);
        // A name that fills all eight bytes has no zero; find then returns the end and the whole
        // field is taken.
        records.push_back(FileRecord{offset, std::string(name.begin(), std::find(name.begin(), name.end(), 0)),
                                     readLe32(list, offset + SizeInRecord), location & SectorMask, location >> 24});
    }
    return records;
}

void updateRecord(std::span<std::uint8_t> list, std::size_t offset, std::uint32_t size, std::uint32_t extension,
                  std::uint32_t sector) {
    writeLe32(list, offset + SizeInRecord, size);
    // The sector must fit 24 bits, or it would spill into the extension. Extension 3 and sector
    // 0x1234 give 0x03001234.
    writeLe32(list, offset + LocationInRecord, extension << 24 | sector);
}

}  // namespace discsplice
