/*
 * Reads System Use entries by their signature and length bytes. The root's area is checked for an
 * SP entry at its very start, while the walk over an area gathers the targets of its CE entries
 * without following them, which is left to the caller.
 */
#include "system_use.h"

#include "byte_order.h"
#include "failure.h"
#include "messages.h"

namespace discsplice {
namespace {

constexpr std::size_t EntryHeaderBytes = 4;
constexpr std::size_t SpBytes = 7;
constexpr std::size_t CeBytes = 28;
constexpr std::size_t CeSector = 4;
constexpr std::size_t CeOffset = 12;
constexpr std::size_t CeLength = 20;

bool signature(std::span<const std::uint8_t> entry, char first, char second) {
    return entry[0] == first && entry[1] == second;
}

}  // namespace

std::optional<std::uint8_t> protocolSkip(std::span<const std::uint8_t> rootSystemUse) {
    if (rootSystemUse.size() < SpBytes || !signature(rootSystemUse, 'S', 'P') || rootSystemUse[2] != SpBytes ||
        rootSystemUse[4] != 0xBE || rootSystemUse[5] != 0xEF) {
        return std::nullopt;
    }
    return rootSystemUse[6];
}

std::vector<ContinuationArea> continuations(std::span<const std::uint8_t> entries) {
    std::vector<ContinuationArea> areas;
    std::size_t at = 0;
    // at never passes the end, because each length is checked against what remains, so this
    // subtraction cannot wrap.
    while (entries.size() - at >= EntryHeaderBytes) {
        const auto entry = entries.subspan(at);
        if (signature(entry, 0, 0)) break;  // zero padding up to the record's end
        const std::size_t length = entry[2];
        // A length of 0 would keep the walk in place for ever.
        if (length < EntryHeaderBytes || length > entry.size()) throw Failure(std::string(messages::TreeUnreadable));
        if (signature(entry, 'S', 'T')) break;
        if (signature(entry, 'C', 'E') && length >= CeBytes) {
            // Each number is stored little-endian and then big-endian; the first half is read.
            areas.push_back({readLe32(entry, CeSector), readLe32(entry, CeOffset), readLe32(entry, CeLength)});
        }
        at += length;
    }
    return areas;
}

}  // namespace discsplice
