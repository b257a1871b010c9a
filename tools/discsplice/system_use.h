#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace discsplice {

// The System Use Sharing Protocol that Rock Ridge builds on: entries of a two-letter signature, a
// length and a version in the system use area of directory records, continued in areas elsewhere
// on the disc that CE entries point to.
struct ContinuationArea {
    std::uint32_t sector = 0;
    std::uint32_t offset = 0;  // bytes into the sector
    std::uint32_t length = 0;
};

// The bytes to skip at the start of every system use area of the tree, when the root directory's
// "." record announces the protocol with its SP entry; nothing when the tree does not use it.
std::optional<std::uint8_t> protocolSkip(std::span<const std::uint8_t> rootSystemUse);

// The continuation areas the entries point to. Throws Failure when an entry runs past the area or is
// shorter than its header; zero bytes, or a few bytes too short for an entry, are padding.
std::vector<ContinuationArea> continuations(std::span<const std::uint8_t> entries);

}  // namespace discsplice
