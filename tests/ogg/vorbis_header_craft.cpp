/*
 * Takes a real Ogg Vorbis clip apart into its three header packets and raw audio pages, rewrites
 * the comment or setup packet, and pages the result again. The setup packet is packed in bits with
 * no alignment between fields, so edits to it copy bit ranges from a BitReader to a BitWriter and
 * insert new fields between them. Finding where the codebooks end means parsing each one, since
 * the packet stores no lengths to skip by. Headers pass by value or const reference through these
 * steps, and pageClip comes last because it computes page numbers and checksums. walkHeaders then
 * runs the plug-in's own checks on a finished clip.
 */
#include "vorbis_header_craft.h"

#include "memory_clip.h"
#include "playback/ogg/ogg_open_bounds.h"
#include "playback/ogg/vorbis_first_page.h"
#include "playback/ogg/vorbis_header_walk.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vorbis_craft {
namespace {

// Reads bits from the lowest of each byte upwards, the first bit read becoming the lowest of the
// value, as Vorbis packs them. It keeps a reference, so the string must outlive the reader.
class BitReader {
public:
    explicit BitReader(const std::string& bytes, size_t bit = 0) : bytes_(bytes), bit_(bit) {}
    uint32_t read(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++bit_) {
            // The end is checked at each bit here but not in skip, so a skip past the end shows up
            // at the next read.
            if (bit_ / 8 >= bytes_.size()) throw std::runtime_error("setup header ends inside a codebook");
            value |= uint32_t((uint8_t(bytes_[bit_ / 8]) >> (bit_ % 8)) & 1) << i;
        }
        return value;
    }
    void skip(uint64_t count) { bit_ += count; }
    size_t bit() const { return bit_; }

private:
    const std::string& bytes_;
    size_t bit_;
};

// The counterpart of BitReader, with the same bit order: writing 5 in 3 bits appends 1, 0, 1. Bits
// of a value above `count` are dropped.
class BitWriter {
public:
    void write(uint32_t value, int count) {
        for (int i = 0; i < count; ++i, ++bit_) {
            // A byte is added when its first bit is written, so unused high bits of the last byte
            // stay zero.
            if (bit_ % 8 == 0) bytes_.push_back(0);
            bytes_.back() = char(uint8_t(bytes_.back()) | ((value >> i) & 1) << (bit_ % 8));
        }
    }
    // Both positions are in bits and `end` is exclusive. The source and destination may sit at
    // different offsets within a byte, which rules out copying bytes.
    void copy(const std::string& from, size_t begin, size_t end) {
        BitReader reader(from, begin);
        for (size_t bit = begin; bit < end; ++bit) write(reader.read(1), 1);
    }
    std::string bytes() const { return bytes_; }

private:
    std::string bytes_;
    size_t bit_ = 0;
};

// The number of bits needed to hold the value: 0 for 0, 1 for 1, 3 for 4 to 7.
int width(uint32_t value) {
    int bits = 0;
    while (value >> bits) ++bits;
    return bits;
}

// The largest number whose power of `dimensions` is at most `entries`. For 256 entries in 8
// dimensions it is 2, as 2^8 = 256 and 3^8 = 6561. `dimensions` must be above 0, or the power
// would stay 1 and the search would not end.
uint32_t latticeValues(uint32_t entries, uint32_t dimensions) {
    uint32_t values = 1;
    for (;;) {
        uint64_t power = 1;
        for (uint32_t i = 0; i < dimensions; ++i) power *= values + 1;
        if (power > entries) return values;
        ++values;
    }
}

// Past one codebook of the setup header, as the Vorbis I format lays it out.
void skipCodebook(BitReader& bits) {
    if (bits.read(24) != 0x564342) throw std::runtime_error("no codebook sync");
    const uint32_t dimensions = bits.read(16), entries = bits.read(24);
    if (bits.read(1)) {
        bits.read(5);
        // Each run count is as wide as the entries still left require, so the width shrinks as
        // runs are read. A count of zero is valid and means that no entry has that length.
        for (uint32_t i = 0; i < entries;) i += bits.read(width(entries - i));
    } else {
        const bool sparse = bits.read(1);
        for (uint32_t i = 0; i < entries; ++i)
            if (!sparse || bits.read(1)) bits.read(5);
    }
    const uint32_t lookup = bits.read(4);
    if (lookup == 0) return;
    // The minimum and the step, 32 bits each.
    bits.skip(64);
    const uint32_t valueBits = bits.read(4) + 1;
    bits.read(1);
    // Lookup type 1 stores one set of values shared by the dimensions, the other a value for each
    // dimension of each entry. That product can reach 40 bits, hence the 64-bit type.
    const uint64_t values = lookup == 1 ? latticeValues(entries, dimensions) : uint64_t(entries) * dimensions;
    bits.skip(values * valueBits);
}

// Lengths of a complete code: some entries one bit shorter than the rest.
std::vector<uint32_t> completeLengths(uint32_t entries) {
    // For 5 entries the longest length is 3 and 8 - 5 = 3 entries get length 2, which fills the
    // code exactly: 3/4 + 2/8 = 1. The shorter ones come first because the layout in runs needs
    // ascending lengths. At least 2 entries are needed, as one would get length 0.
    const int longest = width(entries - 1);
    std::vector<uint32_t> lengths(entries, uint32_t(longest));
    std::fill_n(lengths.begin(), (1u << longest) - entries, uint32_t(longest - 1));
    return lengths;
}

void writeLengths(BitWriter& out, Lengths layout, const std::vector<uint32_t>& lengths) {
    const auto entries = uint32_t(lengths.size());
    out.write(layout == Lengths::InRuns, 1);
    if (layout != Lengths::InRuns) {
        out.write(layout == Lengths::Flagged, 1);
        for (const uint32_t length : lengths) {
            if (layout == Lengths::Flagged) out.write(length != 0, 1);
            // Lengths are stored less one. In the Listed layout there is no flag to mark an unused
            // entry, so a length of 0 there would leave the list one entry short.
            if (length != 0) out.write(length - 1, 5);
        }
        return;
    }
    if (entries == 0 || lengths[0] == 0 || !std::is_sorted(lengths.begin(), lengths.end()) || lengths.back() > 32)
        throw std::invalid_argument("lengths in runs must ascend from 1 to at most 32");
    out.write(lengths[0] - 1, 5);
    // Lengths 2, 2, 2, 3, 3 are written as a first length of 2, then a run of 3 in 3 bits and a
    // run of 2 in 2 bits. A length that doesn't occur gets a run of zero, which keeps the reader's
    // implied length in step.
    for (uint32_t i = 0, length = lengths[0]; i < entries; ++length) {
        const auto run = uint32_t(std::count(lengths.begin() + i, lengths.end(), length));
        out.write(run, width(entries - i));
        i += run;
    }
}

void writeCodebook(BitWriter& out, const Codebook& book) {
    out.write(0x564342, 24);
    out.write(book.dimensions, 16);
    out.write(book.entries, 24);
    writeLengths(out, book.layout, book.lengths.empty() ? completeLengths(book.entries) : book.lengths);
    // Lookup type 0 ends the book here, with no values after it.
    if (book.dimensions <= 1) return out.write(0, 4);
    out.write(1, 4);
    out.write(0x60000000u | 1, 32);  // minimum and step, as packed floats
    out.write(0x60000000u | 1, 32);
    out.write(0, 4);  // one bit per value
    out.write(0, 1);
    for (uint32_t i = 0, values = latticeValues(book.entries, book.dimensions); i < values; ++i) out.write(i & 1, 1);
}

// Copies the page out, because libogg's pointers refer to its own buffers, which later calls
// reuse.
std::string pageBytes(const ogg_page& page) {
    return std::string(reinterpret_cast<const char*>(page.header), size_t(page.header_len)) +
           std::string(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
}

}  // namespace

Headers splitClip(const std::string& clip) {
    Headers headers;
    ogg_sync_state sync;
    ogg_stream_state stream;
    ogg_sync_init(&sync);
    std::memcpy(ogg_sync_buffer(&sync, long(clip.size())), clip.data(), clip.size());
    ogg_sync_wrote(&sync, long(clip.size()));
    std::vector<std::string> packets;
    ogg_page page;
    bool streamStarted = false;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        // Once the setup packet is complete, later pages are kept whole. This relies on the Vorbis
        // rule that audio starts on a new page.
        if (packets.size() == 3) {
            headers.audioPages.push_back(pageBytes(page));
            continue;
        }
        if (!streamStarted) {
            headers.serial = uint32_t(ogg_page_serialno(&page));
            ogg_stream_init(&stream, int(headers.serial));
            streamStarted = true;
        }
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        // Packets are copied at once, since libogg's packet memory is good only until the stream
        // is fed again.
        while (packets.size() < 3 && ogg_stream_packetout(&stream, &packet) == 1)
            packets.emplace_back(reinterpret_cast<const char*>(packet.packet), size_t(packet.bytes));
    }
    if (streamStarted) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    // Thrown after both libogg states are cleared, so a bad clip doesn't leak them.
    if (packets.size() != 3) throw std::runtime_error("clip without its three headers");
    headers.identification = packets[0];
    headers.comment = packets[1];
    headers.setup = packets[2];
    return headers;
}

// `pageAt` must be where a page starts. The body's length is the sum of the segment table, which
// follows the 27 fixed header bytes: segments of 255, 255 and 90 make 600 bytes.
std::string withPageChecksum(std::string clip, size_t pageAt) {
    ogg_page page{};
    page.header = reinterpret_cast<unsigned char*>(clip.data() + pageAt);
    page.header_len = 27 + page.header[26];
    page.body = page.header + page.header_len;
    page.body_len = 0;
    for (long i = 0; i < page.header[26]; ++i) page.body_len += page.header[27 + i];
    ogg_page_checksum_set(&page);
    return clip;
}

std::string pageClip(const Headers& headers, long pageFill) {
    ogg_stream_state stream;
    ogg_stream_init(&stream, int(headers.serial));
    std::string clip;
    ogg_page page;
    const std::string* packets[] = {&headers.identification, &headers.comment, &headers.setup};
    for (int i = 0; i < 3; ++i) {
        ogg_packet packet{};
        packet.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(packets[i]->data()));
        packet.bytes = long(packets[i]->size());
        packet.b_o_s = i == 0;
        packet.packetno = i;
        ogg_stream_packetin(&stream, &packet);
        // The comment is not flushed by itself, so the setup packet follows it directly and may
        // begin on the page where the comment ends.
        if (i == 1) continue;
        while (ogg_stream_flush_fill(&stream, &page, i == 0 ? 4096 : int(pageFill))) clip += pageBytes(page);
    }
    // libogg's count of pages made so far is also the number the first audio page must take, so a
    // longer header leaves no gap in the sequence.
    long sequence = stream.pageno;
    for (const std::string& raw : headers.audioPages) {
        std::string bytes = raw;
        // The sequence number is little-endian at bytes 18 to 21, so 300 becomes 2C 01 00 00. The
        // checksum covers these bytes and has to be made after them.
        for (int i = 0; i < 4; ++i) bytes[18 + i] = char(uint32_t(sequence) >> (8 * i));
        ++sequence;
        clip += withPageChecksum(bytes, 0);
    }
    ogg_stream_clear(&stream);
    return clip;
}

std::string commentPacket(const std::string& vendor, const std::vector<std::string>& comments) {
    // Counts and lengths in the comment packet are 32-bit little-endian, written byte by byte so
    // the host's order doesn't matter.
    auto word = [](uint32_t value) {
        return std::string{char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    };
    std::string packet = std::string("\x03vorbis") + word(uint32_t(vendor.size())) + vendor;
    packet += word(uint32_t(comments.size()));
    for (const std::string& comment : comments) packet += word(uint32_t(comment.size())) + comment;
    return packet + '\x01';
}

Codebook bookOfLengths(Lengths layout, const std::vector<uint32_t>& lengths) {
    return {uint32_t(lengths.size()), 1, layout, lengths};
}

namespace {

// The codebook count starts after the packet type byte and the six letters of "vorbis", measured
// in bits.
constexpr size_t CountAt = 7 * 8;

// Returns a bit position, usually inside a byte. The stored count is one less than the number of
// books.
size_t codebooksEnd(const std::string& setup) {
    BitReader reader(setup, CountAt);
    const uint32_t count = reader.read(8) + 1;
    for (uint32_t i = 0; i < count; ++i) skipCodebook(reader);
    return reader.bit();
}

}  // namespace

uint32_t codebookCount(const std::string& setup) { return BitReader(setup, CountAt).read(8) + 1; }

std::string withCodebooks(const std::string& setup, const std::vector<Codebook>& books) {
    const uint32_t count = codebookCount(setup);
    // The count field has 8 bits and holds the count less one, so 256 is the most it can express.
    if (count + books.size() > 256) throw std::invalid_argument("more than 256 codebooks");
    const size_t booksEnd = codebooksEnd(setup);
    BitWriter out;
    out.copy(setup, 0, CountAt);
    out.write(count + uint32_t(books.size()) - 1, 8);
    out.copy(setup, CountAt + 8, booksEnd);
    for (const Codebook& book : books) writeCodebook(out, book);
    // The rest of the packet, its framing bit included, moves by however many bits the new books
    // take.
    out.copy(setup, booksEnd, setup.size() * 8);
    return out.bytes();
}

// The old framing bit is dropped with the rest, so `tail` has to supply its own.
std::string withSetupTail(const std::string& setup, const Fields& tail) {
    BitWriter out;
    out.copy(setup, 0, codebooksEnd(setup));
    for (const auto& [value, bits] : tail) out.write(value, bits);
    return out.bytes();
}

namespace {

Fields floorFields(const Tail& t) {
    if (t.lineSpectral) return {{0, 16}, {8, 8}, {t.floorRate, 16}, {t.barkBands, 16}, {6, 6}, {80, 8}, {0, 4}, {t.floorBook, 8}};
    Fields f{{1, 16}, {t.partitions, 5}};
    // Each partition uses class 0, the single class described next.
    for (uint32_t i = 0; i < t.partitions; ++i) f.push_back({0, 4});
    f.insert(f.end(), {{t.classDimensions - 1, 3}, {0, 2}, {0, 8}, {1, 2}, {8, 4}});
    // The points are 1, 2, 3 and so on because the format forbids repeated ones. The most a case
    // asks for is 31 * 8 = 248, which still fits 8 bits.
    for (uint32_t i = 0; i < t.partitions * t.classDimensions; ++i) f.push_back({i + 1, 8});
    return f;
}

}  // namespace

// Counts are stored less one, so the zeros at the start of each section mean one time slot, one
// floor, one residue and one mapping.
Fields tailFields(const Tail& t) {
    Fields f{{0, 6}, {0, 16}, {0, 6}};
    const Fields floor = floorFields(t);
    f.insert(f.end(), floor.begin(), floor.end());
    f.insert(f.end(), {{0, 6}, {2, 16}, {0, 24}, {t.residueEnd, 24}, {31, 24}, {t.residuePartitions - 1, 6}, {t.phraseBook, 8}});
    // An empty cascade for each class means the residue has no stages, so no list of value books
    // follows.
    for (uint32_t i = 0; i < t.residuePartitions; ++i) f.insert(f.end(), {{0, 3}, {0, 1}});
    f.insert(f.end(), {{0, 6}, {0, 16}, {0, 1}, {0, 1}, {0, 2}, {0, 8}, {0, 8}, {0, 8}, {t.modes - 1, 6}});
    // Modes alternate between short and long blocks, starting with short.
    for (uint32_t i = 0; i < t.modes; ++i) f.insert(f.end(), {{i & 1, 1}, {0, 16}, {0, 16}, {t.modeMapping, 8}});
    if (t.framing) f.push_back({1, 1});
    return f;
}

std::string withTail(Headers headers, const std::function<void(Tail&, uint32_t)>& change,
                     const std::vector<Codebook>& books) {
    // Counted before the new books are added, so `change` receives the number of the first added
    // book.
    const uint32_t ownBooks = codebookCount(headers.setup);
    headers.setup = withCodebooks(headers.setup, books);
    Tail tail;
    change(tail, ownBooks);
    headers.setup = withSetupTail(headers.setup, tailFields(tail));
    return pageClip(headers);
}

HeaderWalk walkHeaders(const std::string& clip) {
    testing_media::MemoryClip memory{clip};
    memory.at = long(parlando::VorbisFirstPageBytes);
    const auto* firstPage = reinterpret_cast<const uint8_t*>(clip.data());
    parlando::VorbisFirstPage first{};
    // The first page is parsed straight from the string, so `bytesRead` counts only what the walk
    // fetches after it. If that page is refused, the walk does not run.
    const bool bounded = parlando::readVorbisFirstPage(firstPage, uint32_t(clip.size()), &first) &&
                         parlando::areVorbisHeadersBounded(testing_media::readMemoryClip, &memory, first, parlando::OggOpenBounds);
    return {bounded, memory.bytesRead};
}

}  // namespace vorbis_craft
