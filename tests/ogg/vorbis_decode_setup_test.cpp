// Setups that Tremor takes at open but cannot finish when it first decodes: a codebook whose
// codewords it cannot build (it clears that book and the later ones and goes on using them), or a
// floor whose look divides by zero. The header walk refuses them as Tremor would fail on them, and
// lattice books on which Tremor's search for their count of values passes a 32-bit long (on the
// handheld it may then count otherwise and read the rest of the setup apart).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "memory_clip.h"
#include "ogg_test_media.h"
#include "playback/decoder_table.h"
#include "sys/desktop/clip_refusal.h"
#include "vorbis_header_craft.h"

using namespace ogg_test;
using vorbis_craft::bookOfLengths;
using vorbis_craft::Codebook;
using vorbis_craft::Lengths;
using vorbis_craft::Tail;
using vorbis_craft::withTail;

namespace {

vorbis_craft::Headers longClipHeaders() { return vorbis_craft::splitClip(readFile(fixture("stereo_44100_long"))); }

// What Tremor makes of the clip: whether its first read fails setting up the decode.
bool tremorSetUpFails(const std::string& clip) {
    testing_media::MemoryClip memory{clip};
    OggVorbis_File stream;
    EXPECT_EQ(ov_open_callbacks(&memory, &stream, nullptr, 0, testing_media::MemoryClipCallbacks), 0);
    char pcm[4096];
    const long got = ov_read(&stream, pcm, sizeof pcm, nullptr);
    ov_clear(&stream);
    return got == OV_EBADLINK;
}

struct LengthsCase {
    const char* name;
    Lengths layout;
    std::vector<uint32_t> lengths;
    bool built;  // by Tremor
};

std::vector<uint32_t> lengthsUpTo31Then(std::initializer_list<uint32_t> longest) {
    std::vector<uint32_t> lengths;
    for (uint32_t length = 1; length < 32; ++length) lengths.push_back(length);
    lengths.insert(lengths.end(), longest);
    return lengths;
}

const LengthsCase LengthsCases[] = {
    {"complete_listed", Lengths::Listed, {3, 1, 3, 2}, true},
    {"complete_in_runs", Lengths::InRuns, {1, 2, 3, 3}, true},
    {"complete_flagged", Lengths::Flagged, {0, 2, 1, 0, 2}, true},
    {"complete_to_32_bits", Lengths::InRuns, lengthsUpTo31Then({32, 32}), true},
    {"overfull_listed", Lengths::Listed, {1, 1, 1}, false},
    {"overfull_in_runs", Lengths::InRuns, {1, 2, 2, 2}, false},
    {"overfull_flagged", Lengths::Flagged, {2, 0, 1, 2, 2}, false},
    {"overfull_at_32_bits", Lengths::InRuns, lengthsUpTo31Then({32, 32, 32}), false},
    {"underfull_listed", Lengths::Listed, {1, 2}, false},
    {"underfull_in_runs", Lengths::InRuns, {2, 2, 2}, false},
    {"underfull_flagged", Lengths::Flagged, {0, 2, 0, 3}, false},
    {"underfull_at_32_bits", Lengths::InRuns, lengthsUpTo31Then({32}), false},
    {"one_entry_listed", Lengths::Listed, {5}, true},
    {"one_used_entry_flagged", Lengths::Flagged, {0, 0, 32, 0}, true},
    {"no_used_entry", Lengths::Flagged, {0, 0, 0}, true},
};

class CodewordLengths : public testing::TestWithParam<LengthsCase> {};

// The book follows the clip's own, used by nothing: Tremor fails on its first read (and only
// there) exactly when the walk refuses the clip.
TEST_P(CodewordLengths, AreRefusedExactlyWhereTremorCannotBuildTheBook) {
    vorbis_craft::Headers headers = longClipHeaders();
    headers.setup = vorbis_craft::withCodebooks(headers.setup, {bookOfLengths(GetParam().layout, GetParam().lengths)});
    const std::string clip = vorbis_craft::pageClip(headers);
    EXPECT_EQ(tremorSetUpFails(clip), !GetParam().built);
    EXPECT_EQ(vorbis_craft::walkHeaders(clip).bounded, GetParam().built);
}

INSTANTIATE_TEST_SUITE_P(Books, CodewordLengths, testing::ValuesIn(LengthsCases),
                         [](const auto& info) { return std::string(info.param.name); });

using parlando::sys::ClipRefusal;

struct SetupCase {
    const char* name;
    std::function<std::string(vorbis_craft::Headers)> make;
    ClipRefusal refusal;  // None: it opens
};

const Codebook OverfullBook = bookOfLengths(Lengths::Listed, {1, 1, 1});
const Codebook UnderfullBook = bookOfLengths(Lengths::Flagged, {0, 2, 0, 3});

// A residue over the first 256 values of each block, phrased by the book `phraseBook` of `books`.
std::string phrasedBy(vorbis_craft::Headers headers, uint32_t phraseBook, const std::vector<Codebook>& books) {
    return withTail(
        headers, [&](Tail& t, uint32_t own) { t.residueEnd = 256, t.phraseBook = own + phraseBook; }, books);
}

std::string withBook(vorbis_craft::Headers headers, const Codebook& book) {
    headers.setup = vorbis_craft::withCodebooks(headers.setup, {book});
    return vorbis_craft::pageClip(headers);
}

// Each refused clip here but the lattices stopped the process with a division by zero in its first reads.
const SetupCase SetupCases[] = {
    {"residue_phrased_by_an_overfull_book", [](auto h) { return phrasedBy(h, 0, {OverfullBook}); }, ClipRefusal::CodewordsNotBuilt},
    {"residue_phrased_by_a_book_after_an_underfull_one",
     [](auto h) { return phrasedBy(h, 1, {UnderfullBook, {16}}); }, ClipRefusal::CodewordsNotBuilt},
    {"residue_phrased_by_a_complete_book", [](auto h) { return phrasedBy(h, 1, {{3}, {16}}); }, ClipRefusal::None},
    {"line_spectral_floor_of_rate_1",
     [](auto h) {
         return withTail(h, [](Tail& t, uint32_t own) { t.lineSpectral = true, t.floorBook = own, t.floorRate = 1; });
     },
     ClipRefusal::FloorRateTooLow},
    {"line_spectral_floor_of_rate_2",
     [](auto h) {
         return withTail(h, [](Tail& t, uint32_t own) { t.lineSpectral = true, t.floorBook = own, t.floorRate = 2; });
     },
     ClipRefusal::None},
    // Over one entry Tremor takes 2 to the 30th, or the 31st. Two and three entries in 16
    // dimensions hold 1 value each, but Tremor guesses 2 or 3 first and takes the next one's power
    // too: 3 to the 16th fits, 4 to the 16th does not.
    {"lattice_of_30_dimensions_over_1_entry", [](auto h) { return withBook(h, {1, 30, Lengths::InRuns, {1}}); }, ClipRefusal::None},
    {"lattice_of_31_dimensions_over_1_entry", [](auto h) { return withBook(h, {1, 31, Lengths::InRuns, {1}}); },
     ClipRefusal::LatticeOverflow},
    {"lattice_of_16_dimensions_over_2_entries", [](auto h) { return withBook(h, {2, 16}); }, ClipRefusal::None},
    {"lattice_of_16_dimensions_over_3_entries", [](auto h) { return withBook(h, {3, 16}); }, ClipRefusal::LatticeOverflow},
};

class DecodeSetups : public testing::TestWithParam<SetupCase> {};

// What the walk lets through, Tremor sets up and decodes to the end; and, as the engine ends a
// clip only on a second empty call, past it.
TEST_P(DecodeSetups, AreRefusedAtOpenOrDecodeToTheEnd) {
    parlando::ClipDecoder decoder{};
    parlando::initOggDecoder(&decoder);
    Stick stick;
    const std::string path = stick.put("zero/ogg/v1.ogg", GetParam().make(longClipHeaders()));
    parlando::sys::takeClipRefusal();
    const bool opens = GetParam().refusal == ClipRefusal::None;
    ASSERT_EQ(decoder.open(path.c_str(), 0), int(opens));
    EXPECT_EQ(parlando::sys::takeClipRefusal().reason, GetParam().refusal);
    if (opens) {
        decodeToEnd(decoder, EngineFill);
        EXPECT_GT(decoder.framesDelivered, 0);
        std::vector<int16_t> frames(2 * EngineFill);
        EXPECT_EQ(decoder.decode(frames.data(), EngineFill), 0);
    }
    decoder.close();
}

INSTANTIATE_TEST_SUITE_P(Setups, DecodeSetups, testing::ValuesIn(SetupCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
