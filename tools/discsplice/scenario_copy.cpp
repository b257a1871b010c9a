/*
 * Streams a scenario file against or into its place in the image, padded to whole sectors.
 * Comparing and writing each start a fresh ScenarioReader and take their pieces from the same
 * helper, so both see the same byte sequence. The caller lends the buffer; its size sets the
 * length of a piece, so it must leave room for at least one byte or the loops would never advance.
 */
#include "scenario_copy.h"

#include <algorithm>

#include "file_list.h"
#include "scenario_reader.h"

namespace discsplice {
namespace {

std::uint64_t copyBytes(const ScenarioEntry& entry) {
    return sectorSpan(entry.size) * SectorBytes;
}

// The next piece of the copy, at most chunk.size() bytes: file bytes, then zeros.
std::span<std::uint8_t> nextPiece(ScenarioReader& reader, std::span<std::uint8_t> chunk, std::uint64_t left) {
    const auto piece = chunk.first(static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), left)));
    const std::size_t filled = reader.next(piece);
    // The buffer still holds the previous piece, so whatever the reader leaves unfilled has to be
    // cleared.
    std::fill(piece.begin() + static_cast<std::ptrdiff_t>(filled), piece.end(), 0);
    return piece;
}

}  // namespace

bool copyInPlace(DiscImage& image, std::uint64_t sector, const ScenarioEntry& entry, const std::string& name,
                 std::span<std::uint8_t> buffer) {
    const std::uint64_t position = sector * SectorBytes;
    const std::uint64_t total = copyBytes(entry);
    if (position + total > image.length()) return false;
    ScenarioReader reader(entry, name);
    // One buffer serves both sides, the file's bytes in the first half and the image's in the
    // second; 1 MiB gives pieces of 512 KiB.
    const std::span<std::uint8_t> wanted = buffer.first(buffer.size() / 2);
    const std::span<std::uint8_t> stored = buffer.subspan(buffer.size() / 2);
    for (std::uint64_t done = 0; done < total;) {
        const std::span<std::uint8_t> piece = nextPiece(reader, wanted, total - done);
        const std::span<std::uint8_t> there = stored.first(piece.size());
        image.readAt(position + done, there);
        if (!std::equal(piece.begin(), piece.end(), there.begin())) return false;
        done += piece.size();
    }
    return true;
}

void writeCopy(DiscImage& image, std::uint64_t sector, const ScenarioEntry& entry, const std::string& name,
               std::span<std::uint8_t> buffer) {
    const std::uint64_t position = sector * SectorBytes;
    const std::uint64_t total = copyBytes(entry);
    ScenarioReader reader(entry, name);
    for (std::uint64_t done = 0; done < total;) {
        const std::span<std::uint8_t> piece = nextPiece(reader, buffer, total - done);
        image.writeAt(position + done, piece);
        done += piece.size();
    }
}

}  // namespace discsplice
