#include "head_scan.h"

#include <string_view>

#include "byte_order.h"

namespace discsplice {
namespace {

constexpr std::string_view FileListIdentifier{"data.lst\0", 9};
// The identifier sits at byte 33 of its directory record.
constexpr std::size_t IdentifierInRecord = 33;
constexpr std::size_t ExtentInRecord = 2;
constexpr std::size_t LengthInRecord = 10;

constexpr std::uint64_t FirstDescriptorSector = 16;
constexpr std::string_view DescriptorMagic = "CD001";
constexpr std::uint8_t TerminatorType = 255;

}  // namespace

std::optional<FileListLocation> findFileList(std::span<const std::uint8_t> head) {
    const std::string_view bytes(reinterpret_cast<const char*>(head.data()), head.size());
    std::size_t from = 0;
    for (;;) {
        const std::size_t match = bytes.find(FileListIdentifier, from);
        // The last offset tried leaves one byte of the head behind the nine it compares.
        if (match == std::string_view::npos || match + FileListIdentifier.size() >= head.size()) {
            return std::nullopt;
        }
        // Too close to the start to have a directory record in front: it is no record, look further.
        if (match < IdentifierInRecord) {
            from = match + 1;
            continue;
        }
        const std::size_t record = match - IdentifierInRecord;
        const FileListLocation location{readLe32(head, record + ExtentInRecord),
                                        readLe32(head, record + LengthInRecord)};
        if (location.sector == 0 || location.length == 0) return std::nullopt;
        return location;
    }
}

std::uint32_t storedVolumeSpaceSize(std::span<const std::uint8_t> head) {
    if (head.size() < VolumeSpaceSizeOffset + 4) return 0;
    return readLe32(head, VolumeSpaceSizeOffset);
}

std::uint64_t volumeDescriptorsEnd(std::span<const std::uint8_t> head) {
    constexpr std::size_t sectorBytes = 2048;
    std::uint64_t sector = FirstDescriptorSector;
    while ((sector + 1) * sectorBytes <= head.size()) {
        const auto descriptor = head.subspan(static_cast<std::size_t>(sector * sectorBytes), sectorBytes);
        const std::string_view magic(reinterpret_cast<const char*>(descriptor.data()) + 1, DescriptorMagic.size());
        if (magic != DescriptorMagic) break;
        ++sector;
        if (descriptor[0] == TerminatorType) break;
    }
    return sector;
}

}  // namespace discsplice
