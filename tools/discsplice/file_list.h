#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace discsplice {

// The game's file list "data.lst": an extension table from byte 4 (slot k at 4 * k names extension
// number k) and 16-byte file records from byte 1024.
inline constexpr std::size_t RecordsOffset = 1024;
inline constexpr std::size_t RecordBytes = 16;
inline constexpr std::size_t RecordNameBytes = 8;

struct ExtensionNumbers {
    std::uint32_t bin = 0;
    std::uint32_t mc1 = 0;
};

struct FileRecord {
    std::size_t offset = 0;  // of the record in the file list
    std::string name;
    std::uint32_t size = 0;
    std::uint32_t sector = 0;
    std::uint32_t extension = 0;
};

// 0 for an extension the table does not name. Slots are read only while they lie whole in the list,
// so a table without an empty slot ends with the list.
ExtensionNumbers readExtensionNumbers(std::span<const std::uint8_t> list);

// The records that name an extension, in file-list order; empty slots (extension 0) are left out.
std::vector<FileRecord> readRecords(std::span<const std::uint8_t> list);

// Points the record at offset to a copy: size, then extension in the top byte and sector below.
void updateRecord(std::span<std::uint8_t> list, std::size_t offset, std::uint32_t size, std::uint32_t extension,
                  std::uint32_t sector);

// Sectors a file of byteCount bytes takes: one whole sector more than it fills when the size is an
// exact multiple of 2048, the same rule the game's own files follow.
constexpr std::uint64_t sectorSpan(std::uint64_t byteCount) {
    return byteCount / 2048 + 1;
}

}  // namespace discsplice
