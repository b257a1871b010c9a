// The backward scan for a clip's last page made before Tremor opens it: a chained clip is refused
// from a loose file and from the pack before Tremor allocates; otherwise the scan agrees with
// Tremor's own count of streams, reads no more than its bound, and an unseekable source is let
// through, as Tremor looks for no last page there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "firmware/stand_in.h"
#include "memory_clip.h"
#include "ogg_test_media.h"
#include "playback/decoder_table.h"
#include "playback/ogg/ogg_last_page.h"
#include "tremor_heap.h"
#include "vorbis_header_craft.h"

using namespace parlando;
using namespace ogg_test;
using testing_media::MemoryClip;
using testing_media::MemoryClipCallbacks;

namespace {

// An Ogg page header holds the stream's serial in bytes 14 to 17, so the clip must begin with a
// page.
uint32_t serialOf(const std::string& clip) {
    uint32_t serial;
    std::memcpy(&serial, clip.data() + 14, 4);
    return serial;
}

// The clip paged again with libogg as a stream of serial `serial`.
std::string asStream(const std::string& clip, uint32_t serial) {
    vorbis_craft::Headers headers = vorbis_craft::splitClip(clip);
    headers.serial = serial;
    // Audio pages are kept as finished pages with a serial of their own, so setting headers.serial
    // alone would leave them in the old stream.
    for (std::string& page : headers.audioPages) std::memcpy(page.data() + 14, &serial, 4);
    return vorbis_craft::pageClip(headers);
}

const std::string& first() {
    static const std::string clip = readFile(fixture("mono_22050"));
    return clip;
}
// The serial differs from that of first() by one, so joining the two clips gives two logical
// streams.
std::string second() { return asStream(readFile(fixture("stereo_22050")), serialOf(first()) + 1); }

// One clip and its expected verdict. passes serves twice: as the scan's answer and as whether
// Tremor counts exactly one stream. readOnce is false where the scan may need more than one step
// or read pages again.
struct Case {
    const char* name;
    std::string (*make)();
    bool passes;
    bool readOnce = true;
};

// The verdict rests on the serial of the last whole page. Going back to the first stream therefore
// passes, and so does a second stream cut at 40 bytes, too short for its first page. Junk of 60000
// bytes fits in one step of 65535, 70000 does not. Junk as long as the whole bound hides every
// page, so that clip is refused although it is a single stream.
const Case Cases[] = {
    {"real_clip", [] { return first(); }, true},
    {"longer_real_clip", [] { return readFile(fixture("stereo_44100_long")); }, true},
    {"chained", [] { return first() + second(); }, false},
    {"chained_back_to_the_first_stream", [] { return first() + second() + first(); }, true},
    {"chained_with_a_byte_of_junk_after", [] { return first() + second() + "x"; }, false},
    {"next_stream_cut_in_its_first_page", [] { return first() + second().substr(0, 40); }, true},
    {"next_stream_with_its_checksums_broken",
     [] {
         // Byte 22 of a page starts its checksum. Flipping one bit there in each page makes the
         // second stream invalid, so the last valid page is still one of the first stream.
         std::string next = second();
         for (size_t at = next.find("OggS"); at != std::string::npos; at = next.find("OggS", at + 1)) next[at + 22] ^= 1;
         return first() + next;
     },
     true, false},
    {"junk_within_one_step", [] { return first() + std::string(60000, 'O'); }, true},
    {"junk_past_one_step", [] { return first() + std::string(70000, 'x'); }, true, false},
    {"junk_past_the_bound", [] { return first() + std::string(MaxLastPageScanBytes, 'x'); }, false, false},
};

class LastPageScan : public testing::TestWithParam<Case> {};

TEST_P(LastPageScan, ScanAgreesWithTremorWithinItsBound) {
    MemoryClip memory{GetParam().make()};
    EXPECT_EQ(isLastPageOfStream(MemoryClipCallbacks, &memory, serialOf(memory.bytes)), GetParam().passes);
    EXPECT_LE(memory.bytesRead, MaxLastPageScanBytes);
    // Without broken pages to read again, what one step of the scan holds is read once.
    if (GetParam().readOnce) {
        EXPECT_LE(memory.bytesRead, std::min<size_t>(memory.bytes.size(), 65535));
    }
    if (std::string(GetParam().name) == "junk_past_the_bound") return;  // Tremor reads back further
    MemoryClip tremorMemory{memory.bytes};
    OggVorbis_File stream{};
    ASSERT_EQ(ov_open_callbacks(&tremorMemory, &stream, nullptr, 0, MemoryClipCallbacks), 0);
    EXPECT_EQ(ov_streams(&stream) == 1, GetParam().passes);
    ov_clear(&stream);
}

INSTANTIATE_TEST_SUITE_P(Clips, LastPageScan, testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LastPage, UnseekableSourceIsLetThroughAsTremorOpensItAsOneStream) {
    MemoryClip memory{first() + second()};
    memory.seekable = false;
    EXPECT_TRUE(isLastPageOfStream(MemoryClipCallbacks, &memory, serialOf(memory.bytes)));
    EXPECT_EQ(memory.bytesRead, 0u);
    MemoryClip tremorMemory{memory.bytes, false};
    OggVorbis_File stream{};
    ASSERT_EQ(ov_open_callbacks(&tremorMemory, &stream, nullptr, 0, MemoryClipCallbacks), 0);
    EXPECT_EQ(ov_seekable(&stream), 0);
    ov_clear(&stream);
}

TEST(LastPage, ChainedClipIsRefusedLooseAndFromThePackBeforeTremorAllocates) {
    Stick stick;
    ClipDecoder decoder{};
    initOggDecoder(&decoder);
    const std::string chained = first() + second();
    // resetPeak lowers the peak to what is live now. With nothing live it starts at 0, and any
    // later allocation by Tremor shows.
    ASSERT_EQ(tremor_heap::liveBytes(), 0u);
    tremor_heap::resetPeak();
    const std::string path = stick.put("zero/ogg/v1.ogg", chained);
    EXPECT_EQ(decoder.open(path.c_str(), 0), 0);
    decoder.close();
    EXPECT_EQ(standin::openFileCount(), 0);
    // The chained clip lies between two clips of the first stream. A scan that took the pack's end
    // for the clip's end would meet a matching serial and let it through.
    const PackLayout layout = buildPack("ogg", {first(), chained, first()});
    const ClipSource source = openPackClip(stick.put("zero/voice.pak", layout.bytes), layout.entries[1]);
    EXPECT_EQ(decoder.open(&source, 1), 0);
    decoder.close();
    // Checked before the next clip opens, because a successful open allocates.
    EXPECT_EQ(tremor_heap::peakBytes(), 0u);
    // The clip after it in the pack, one stream, still opens.
    const ClipSource next = openPackClip(stick.put("zero/voice2.pak", layout.bytes), layout.entries[2]);
    EXPECT_EQ(decoder.open(&next, 1), 1);
    decoder.close();
    fileClose(source.file);
    fileClose(next.file);
}

}  // namespace
