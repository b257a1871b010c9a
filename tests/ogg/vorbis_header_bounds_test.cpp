// The comment and setup headers walked before Tremor is given a clip: real clips pass and are
// read up to their first audio page; clips made from a real one by changing its headers are
// held to readThread's stack, the heap's share and intact pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "memory_clip.h"
#include "ogg_test_media.h"
#include "playback/decoder_table.h"
#include "playback/ogg/ogg_open_bounds.h"
#include "playback/ogg/vorbis_first_page.h"
#include "playback/ogg/vorbis_header_walk.h"
#include "tremor_heap.h"
#include "vorbis_header_craft.h"

using namespace parlando;
using namespace ogg_test;
using vorbis_craft::Codebook;
using vorbis_craft::Lengths;
using vorbis_craft::Tail;
using vorbis_craft::withTail;

namespace {

using vorbis_craft::walkHeaders;

// This is the largest count of used entries a codebook may have under the bounds the plug-in
// itself opens clips with. The cases below use it and one more, so they follow the bound if the
// stack size changes.
constexpr uint32_t MaxCodebookUsedEntries = maxCodebookUsedEntries(OggOpenBounds.stackBytes);

vorbis_craft::Headers headersOf(const std::string& name) { return vorbis_craft::splitClip(readFile(fixture(name))); }

// The pages are summed raw, headers included, so the total can be subtracted from a clip's size to
// find where its audio begins.
size_t audioBytes(const vorbis_craft::Headers& headers) {
    size_t bytes = 0;
    for (const std::string& page : headers.audioPages) bytes += page.size();
    return bytes;
}

// The first page's record holds the stream as Tremor takes it from the same page.
TEST(VorbisFirstPage, RecordHoldsTheStreamTremorOpens) {
    for (const char* name : {"mono_22050", "stereo_48000", "stereo_44100_long", "three_channels"}) {
        testing_media::MemoryClip clip{readFile(fixture(name))};
        VorbisFirstPage first{};
        // The record is read straight from the clip's bytes, leaving the clip's own read position
        // for Tremor, which opens it from the start below.
        ASSERT_TRUE(readVorbisFirstPage(reinterpret_cast<const uint8_t*>(clip.bytes.data()), VorbisFirstPageBytes,
                                        &first))
            << name;
        OggVorbis_File stream;
        ASSERT_EQ(ov_open_callbacks(&clip, &stream, nullptr, 0, testing_media::MemoryClipCallbacks), 0) << name;
        vorbis_info* info = ov_info(&stream, -1);
        EXPECT_EQ(first.serial, uint32_t(stream.current_serialno)) << name;
        EXPECT_EQ(first.sequence, 0u) << name;
        EXPECT_EQ(first.channels, uint32_t(info->channels)) << name;
        // Tremor reports whole block sizes while the record holds halves, so a block of 2048
        // frames must appear as 1024.
        EXPECT_EQ(first.halfBlocks[0], uint32_t(vorbis_info_blocksize(info, 0) / 2)) << name;
        EXPECT_EQ(first.halfBlocks[1], uint32_t(vorbis_info_blocksize(info, 1) / 2)) << name;
        // Tremor opens the three-channel clip as well, so this refusal is the plug-in's own rule
        // and not a failure to read the page.
        EXPECT_EQ(isPlayableVorbisStream(first), first.channels <= 2) << name;
        ov_clear(&stream);
    }
}

TEST(VorbisHeaderBounds, EncoderClipsPassAndOnlyTheirHeaderPagesAreRead) {
    for (const char* name : {"mono_22050", "mono_48000", "stereo_22050", "stereo_48000", "stereo_44100_long",
                             "stereo_44100_q10", "hole_in_middle", "three_channels"}) {
        const std::string clip = readFile(fixture(name));
        // The walk starts after the first page, which is why that page's size is subtracted from
        // the expected count as well as the audio's. Equality then means that no byte of an audio
        // page was fetched.
        const vorbis_craft::HeaderWalk walked = walkHeaders(clip);
        EXPECT_TRUE(walked.bounded) << name;
        EXPECT_EQ(walked.bytesRead, clip.size() - VorbisFirstPageBytes - audioBytes(vorbis_craft::splitClip(clip)))
            << name;
    }
}

// A stereo clip with blocks of 4096 frames (the largest the first page lets through), its headers changed.
struct Crafted {
    const char* name;
    // The headers come by value, so a case can edit its copy without changing what the next case
    // receives.
    std::function<std::string(vorbis_craft::Headers)> make;
    bool bounded;
};

// The books go after the clip's own, so the floors and residues still refer to the numbers they
// were encoded with.
std::string withBooks(vorbis_craft::Headers headers, const std::vector<Codebook>& books, long pageFill = 4096) {
    headers.setup = vorbis_craft::withCodebooks(headers.setup, books);
    return vorbis_craft::pageClip(headers, pageFill);
}

std::string withComments(vorbis_craft::Headers headers, const std::vector<std::string>& comments, long pageFill) {
    headers.comment = vorbis_craft::commentPacket("crafted", comments);
    return vorbis_craft::pageClip(headers, pageFill);
}

// A book with 8-dimensional values: 4 bytes per dimension of each entry on the heap.
const Codebook ValuedBook{256, 8};

// The page after the first one with one byte changed, its checksum made again or left.
std::string withSecondPageByte(const vorbis_craft::Headers& headers, size_t offset, uint8_t mask, bool checksumAgain) {
    // The identification packet is alone on the first page, so the second page starts
    // VorbisFirstPageBytes into the clip and `offset` counts from there. The mask flips bits
    // instead of setting them.
    std::string clip = vorbis_craft::pageClip(headers);
    clip[VorbisFirstPageBytes + offset] ^= char(mask);
    return checksumAgain ? vorbis_craft::withPageChecksum(clip, VorbisFirstPageBytes) : clip;
}

// Bounds are tried in pairs where possible, at the limit and just over it. A valued book takes 256
// * 8 * 4 = 8192 bytes, so two need 16384 and twelve need 98304. In the page cases, byte 5 of an
// Ogg page holds the flags (1 for a continued packet, 2 for the start of a stream), 14 begins the
// serial number and 18 the sequence number. Those pages get a new checksum, so a wrong checksum
// can't be the reason for their refusal.
const Crafted CraftedCases[] = {
    {"book_at_the_stack_bound", [](auto h) { return withBooks(h, {{MaxCodebookUsedEntries}}); }, true},
    {"book_one_over", [](auto h) { return withBooks(h, {{MaxCodebookUsedEntries + 1}}); }, false},
    {"sparse_book_at_the_bound", [](auto h) { return withBooks(h, {{MaxCodebookUsedEntries, 1, Lengths::Flagged}}); }, true},
    {"sparse_book_one_over", [](auto h) { return withBooks(h, {{MaxCodebookUsedEntries + 1, 1, Lengths::Flagged}}); }, false},
    {"ordered_book_of_a_million_entries", [](auto h) { return withBooks(h, {{1u << 20}}); }, false},
    {"valued_books_within_the_share", [](auto h) { return withBooks(h, std::vector<Codebook>(2, ValuedBook)); }, true},
    {"valued_books_over_the_share", [](auto h) { return withBooks(h, std::vector<Codebook>(12, ValuedBook)); }, false},
    {"comment_over_many_pages", [](auto h) { return withComments(h, {std::string(6000, 'c'), "TITLE=x"}, 256); }, true},
    {"comment_too_large_for_the_heap", [](auto h) { return withComments(h, {std::string(200000, 'c')}, 4096); },
     false},
    {"many_empty_comments", [](auto h) { return withComments(h, std::vector<std::string>(20000), 4096); }, false},
    {"setup_cut_in_its_codebooks",
     [](auto h) {
         // The packet is cut before paging, so the pages are intact and the fault lies in the
         // packet's contents alone.
         h.setup.resize(h.setup.size() / 2);
         return vorbis_craft::pageClip(h);
     },
     false},
    {"later_page_with_a_broken_checksum", [](auto h) { return withSecondPageByte(h, 40, 0x10, false); }, false},
    {"later_page_out_of_sequence", [](auto h) { return withSecondPageByte(h, 18, 0x01, true); }, false},
    {"later_page_of_another_stream", [](auto h) { return withSecondPageByte(h, 14, 0x01, true); }, false},
    {"later_page_continuing_no_packet", [](auto h) { return withSecondPageByte(h, 5, 0x01, true); }, false},
    {"later_page_beginning_a_stream", [](auto h) { return withSecondPageByte(h, 5, 0x02, true); }, false},
    {"codebook_without_its_sync",
     [](auto h) {
         // Bytes 0 to 6 hold the packet type and "vorbis", byte 7 the codebook count, so byte 8 is
         // the first byte of the first book's sync pattern.
         h.setup[8] ^= 0x01;
         return vorbis_craft::pageClip(h);
     },
     false},
};

// `own` is the number of books the clip came with, so the two added ones are `own` and `own + 1`,
// and `own + 2` is missing. The floor cases turn on partitions times dimensions: 21 * 3 = 63
// passes, 16 * 4 = 64 does not. The phrase book has 1000 entries in two dimensions, enough for 31
// * 31 = 961 pairs of residue partitions but not for 32 * 32 = 1024.
const Crafted TailCases[] = {
    {"tail_as_the_format_allows", [](auto h) { return withTail(h, [](Tail&, uint32_t) {}); }, true},
    {"line_spectral_floor",
     [](auto h) { return withTail(h, [](Tail& t, uint32_t own) { t.lineSpectral = true, t.floorBook = own; }); },
     true},
    {"line_spectral_floor_of_a_missing_book",
     [](auto h) { return withTail(h, [](Tail& t, uint32_t own) { t.lineSpectral = true, t.floorBook = own + 2; }); },
     false},
    {"line_spectral_floor_too_wide_for_the_heap",
     [](auto h) {
         // 65535 is the largest value the 16-bit field for the bands can hold.
         return withTail(h, [](Tail& t, uint32_t own) { t.lineSpectral = true, t.floorBook = own, t.barkBands = 65535; });
     },
     false},
    {"floor_of_63_points", [](auto h) { return withTail(h, [](Tail& t, uint32_t) { t.partitions = 21, t.classDimensions = 3; }); },
     true},
    {"floor_of_64_points", [](auto h) { return withTail(h, [](Tail& t, uint32_t) { t.partitions = 16, t.classDimensions = 4; }); },
     false},
    {"floor_of_31_partitions_of_8_points",
     [](auto h) { return withTail(h, [](Tail& t, uint32_t) { t.partitions = 31, t.classDimensions = 8; }); }, false},
    {"residue_partitions_past_its_phrase_book",
     [](auto h) { return withTail(h, [](Tail& t, uint32_t own) { t.phraseBook = own + 1, t.residuePartitions = 32; }); },
     false},
    {"residue_decode_maps_over_the_heap",
     [](auto h) {
         // 31 partitions fit the phrase book, so this case gets past that check and is refused for
         // the memory its maps would take.
         return withTail(h, [](Tail& t, uint32_t own) { t.phraseBook = own + 1, t.residuePartitions = 31, t.modes = 8; });
     },
     false},
    {"residue_of_a_missing_phrase_book",
     [](auto h) { return withTail(h, [](Tail& t, uint32_t own) { t.phraseBook = own + 2; }); }, false},
    {"mode_of_a_missing_mapping", [](auto h) { return withTail(h, [](Tail& t, uint32_t) { t.modeMapping = 1; }); }, false},
    {"framing_bit_missing", [](auto h) { return withTail(h, [](Tail& t, uint32_t) { t.framing = false; }); }, false},
    {"book_of_no_dimensions", [](auto h) { return withBooks(h, {{16, 0}}); }, false},
};

class CraftedHeaders : public testing::TestWithParam<Crafted> {};

TEST_P(CraftedHeaders, AreHeldToTheBounds) {
    // Each case starts from a fresh split of the same clip, so cases can run alone or in any
    // order.
    const std::string clip = GetParam().make(headersOf("stereo_44100_long"));
    const vorbis_craft::HeaderWalk walked = walkHeaders(clip);
    EXPECT_EQ(walked.bounded, GetParam().bounded);
    // A refusal for size stops the walk well before the whole clip is read.
    EXPECT_LE(walked.bytesRead, MaxHeaderPageBytes);
}

// The case name becomes part of the test's name, so it may hold only letters, digits and
// underscores and must be unique within its table.
INSTANTIATE_TEST_SUITE_P(Clips, CraftedHeaders, testing::ValuesIn(CraftedCases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Setups, CraftedHeaders, testing::ValuesIn(TailCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Clips that pass with headers changed play as the clip they were made from: Tremor read the same
// headers, and the new books, which no floor or residue uses, changed nothing.
TEST(VorbisHeaderBounds, CraftedClipsThatPassPlayAsTheirOriginal) {
    const vorbis_craft::Headers headers = headersOf("stereo_44100_long");
    ClipDecoder decoder{};
    initOggDecoder(&decoder);
    // One decoder serves each call in turn, so it is closed before the next open and before the
    // stick holding its file goes out of scope.
    auto decodeLoose = [&](const std::string& bytes) {
        Stick stick;
        const std::string path = stick.put("zero/ogg/v1.ogg", bytes);
        // This is an EXPECT because googletest's ASSERT macros return without a value, which a
        // lambda returning frames can't do.
        EXPECT_EQ(decoder.open(path.c_str(), 0), 1);
        Decoded decoded = decodeToEnd(decoder, EngineFill);
        decoder.close();
        return decoded.frames;
    };
    const std::vector<int16_t> original = decodeLoose(readFile(fixture("stereo_44100_long")));
    // Without this, clips that all failed to decode would compare equal as empty lists and the
    // test would pass.
    ASSERT_FALSE(original.empty());
    // These are the entries of CraftedCases marked as bounded; a new passing case there has to be
    // added here by name to be played.
    for (const char* name : {"book_at_the_stack_bound", "sparse_book_at_the_bound", "valued_books_within_the_share",
                             "comment_over_many_pages"}) {
        const Crafted* crafted = std::find_if(std::begin(CraftedCases), std::end(CraftedCases),
                                              [&](const Crafted& c) { return std::string(c.name) == name; });
        // A case renamed in the table stops the test here, before the end pointer is dereferenced.
        ASSERT_NE(crafted, std::end(CraftedCases));
        EXPECT_EQ(decodeLoose(crafted->make(headers)), original) << name;
    }
}

// The setups the walk lets through are ones Tremor opens too.
TEST(VorbisHeaderBounds, SetupsThatPassAreOpenedByTremor) {
    const vorbis_craft::Headers headers = headersOf("stereo_44100_long");
    ClipDecoder decoder{};
    initOggDecoder(&decoder);
    for (const Crafted& crafted : TailCases) {
        // The test stops at opening because the audio pages were encoded for the clip's former
        // setup, not for the tail written here.
        if (!crafted.bounded) continue;
        Stick stick;
        const std::string path = stick.put("zero/ogg/v1.ogg", crafted.make(headers));
        EXPECT_EQ(decoder.open(path.c_str(), 0), 1) << crafted.name;
        decoder.close();
    }
}

}  // namespace
