// Test clips made from a real one: its comment and setup headers changed, the header packets
// paged again with libogg (correct checksums, pages of a chosen size) and its audio pages kept,
// numbered on after the new header pages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vorbis_craft {

struct Headers {
    std::string identification;
    std::string comment;
    std::string setup;
    std::vector<std::string> audioPages;  // raw, as in the clip
    uint32_t serial = 0;
};

Headers splitClip(const std::string& clip);
// The headers on pages of about `pageFill` bytes (the identification packet alone on the first),
// then the audio pages.
std::string pageClip(const Headers& headers, long pageFill = 4096);

// The clip with the checksum of the page at `pageAt` made again.
std::string withPageChecksum(std::string clip, size_t pageAt);

// A comment packet: the vendor string and each comment.
std::string commentPacket(const std::string& vendor, const std::vector<std::string>& comments);

// How a codebook lays out its codeword lengths: in runs of one length after another (the lengths
// then ascend), one by one, or one by one each after a flag that tells whether the entry is used.
enum class Lengths { InRuns, Listed, Flagged };
// A codebook of `entries` entries with the codeword `lengths` given (0 for an unused entry) or,
// with none given, a complete set of codewords, all used. With `dimensions` above 1 it lists
// lattice values (lookup type 1), one bit each.
struct Codebook {
    uint32_t entries;
    uint32_t dimensions = 1;
    Lengths layout = Lengths::InRuns;
    std::vector<uint32_t> lengths = {};
};
// A book of one dimension with the codeword lengths given.
Codebook bookOfLengths(Lengths layout, const std::vector<uint32_t>& lengths);
// The setup packet with the books appended after its own (which it keeps at their numbers).
std::string withCodebooks(const std::string& setup, const std::vector<Codebook>& books);

// Fields of a packet in order, each a value and its width in bits.
using Fields = std::vector<std::pair<uint32_t, int>>;
// The number of codebooks in the setup packet.
uint32_t codebookCount(const std::string& setup);
// The setup packet with everything after its codebooks replaced by `tail`.
std::string withSetupTail(const std::string& setup, const Fields& tail);

// A setup after its codebooks as the format lays it out: one time slot, one floor, one
// residue of the interleaved kind, one mapping and the modes, each with the values below.
struct Tail {
    bool lineSpectral = false;  // the first kind of floor
    uint32_t floorBook = 0;     // its book
    uint32_t floorRate = 44100;
    uint32_t barkBands = 32;    // and its bands
    uint32_t partitions = 1;    // of a floor of the second kind
    uint32_t classDimensions = 1;
    uint32_t residuePartitions = 1;
    uint32_t residueEnd = 0;  // of the values it covers, from the first
    uint32_t phraseBook = 0;
    uint32_t modes = 2;
    uint32_t modeMapping = 0;
    bool framing = true;
};
Fields tailFields(const Tail& tail);
// Two books for a tail: one of 256 entries with 8-dimensional values, one of 1000 entries in two
// dimensions to phrase residue partitions.
inline const std::vector<Codebook> TailBooks = {{256, 8}, {1000, 2}};
// The clip's headers with `books` after its own and the tail `change` makes, given the number of
// the clip's own books; paged.
std::string withTail(Headers headers, const std::function<void(Tail&, uint32_t)>& change,
                     const std::vector<Codebook>& books = TailBooks);

// The plug-in's walk of the header pages after the first one: whether it lets the clip through
// to the stream decoder, and how much it read.
struct HeaderWalk {
    bool bounded;
    size_t bytesRead;
};
HeaderWalk walkHeaders(const std::string& clip);

}  // namespace vorbis_craft
