/*
 * Builds test clips in memory as byte strings. WAVE files are put together chunk by chunk from a
 * Wav description, with each size field taken from the bytes gathered or from a value the caller
 * forces. Ogg and ATRAC clips start from fixture files on disk. The altered Ogg clips go through
 * one path: split a fixture into headers and audio pages, change a header or a serial, then page
 * it again. No state is kept between calls.
 */
#include "clip_crafting.h"

#include <cstring>
#include <vector>

#include "playback/ogg/ogg_open_bounds.h"
#include "test_files.h"
#include "vorbis_header_craft.h"

namespace clipcraft {
namespace {

// The tag is 1 for the 16 and 18 byte forms and 0xFFFE for 40. Past 16 bytes comes a length field
// for the extension: 0 for 18, and 22 for 40, which is the 2 + 4 + 16 bytes appended last. A
// 24-bit mono clip at 44100 gets a block of 3 bytes and 132300 bytes a second.
std::string fmtChunk(const Wav& clip) {
    const uint16_t blockAlign = uint16_t(clip.channels * clip.bits / 8);
    std::string fmt = "fmt ";
    testing_media::appendLe32(fmt, clip.fmtBytes);
    testing_media::appendLe16(fmt, clip.fmtBytes == 40 ? 0xFFFE : 1);
    testing_media::appendLe16(fmt, clip.channels);
    testing_media::appendLe32(fmt, clip.rate);
    testing_media::appendLe32(fmt, clip.rate * blockAlign);
    testing_media::appendLe16(fmt, blockAlign);
    testing_media::appendLe16(fmt, clip.bits);
    if (clip.fmtBytes >= 18) testing_media::appendLe16(fmt, uint16_t(clip.fmtBytes - 18));
    if (clip.fmtBytes == 40) {
        testing_media::appendLe16(fmt, clip.bits);
        testing_media::appendLe32(fmt, clip.channels == 1 ? 4 : 3);
        // The explicit length of 16 matters: without it the string would end at the first zero
        // byte.
        fmt += std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
    }
    return fmt;
}

// Bytes that change from frame to frame; what they sound like does not matter here.
std::string samples(const Wav& clip) {
    // One frame holds a sample of each channel; with 16-bit mono it is 2 bytes, and the data
    // starts 0, 19, 37, 56.
    const size_t frameBytes = size_t(clip.channels) * clip.bits / 8;
    std::string data(clip.frames * frameBytes, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 37 / frameBytes + i % frameBytes);
    return data;
}

std::string fixturePath(const std::string& folder, const std::string& name) {
    return std::string(PARLANDO_SOURCE_DIR) + "/tests/fixtures/" + folder + "/" + name;
}

}  // namespace

std::string wav(const Wav& clip) {
    const std::string data = samples(clip);
    std::string body = "WAVE" + fmtChunk(clip) + clip.between + "data";
    // A forced size changes this field alone. The samples are still written behind it, so a
    // declared 0 gives a file with samples that its header denies.
    testing_media::appendLe32(body, clip.declaredData == ~0u ? uint32_t(data.size()) : clip.declaredData);
    body += data + clip.after;
    std::string file = "RIFF";
    // Counts everything behind this field, `after` included: the default clip has 4 + 24 + 8 +
    // 8820 = 8856.
    testing_media::appendLe32(file, uint32_t(body.size()));
    return file + body;
}

std::string listChunk(const std::string& software) {
    std::string value = software + '\0';
    // RIFF chunks start on even offsets, but the pad byte is not part of the declared size:
    // "editor" with its zero is 7 bytes, declared as 7 and stored as 8.
    if (value.size() % 2) value.push_back('\0');
    std::string info = "INFOISFT";
    testing_media::appendLe32(info, uint32_t(software.size() + 1));
    info += value;
    std::string chunk = "LIST";
    testing_media::appendLe32(chunk, uint32_t(info.size()));
    return chunk + info;
}

std::string oggFixture(const std::string& name) { return testing_media::readFile(fixturePath("ogg", name + ".ogg")); }
std::string at3Fixture(const std::string& name) { return testing_media::readFile(fixturePath("at3", name + ".at3")); }

std::string at3WithFormatTag(uint16_t tag) {
    std::string clip = at3Fixture("at3p_mono_speech");
    // The tag sits at offset 20, low byte first, when "fmt " is the first chunk: 12 bytes of RIFF
    // header plus 8 of chunk id and size. A fixture with another chunk in front would be changed
    // in the wrong place.
    clip[20] = char(tag);
    clip[21] = char(tag >> 8);
    return clip;
}

std::string chainedOgg() {
    const std::string first = oggFixture("mono_22050");
    vorbis_craft::Headers second = vorbis_craft::splitClip(oggFixture("stereo_22050"));
    uint32_t serial;
    std::memcpy(&serial, first.data() + 14, 4);
    second.serial = serial + 1;
    // Audio pages carry the serial in their own bytes, at offset 14 of the Ogg page header, so
    // setting second.serial does not reach them. Both streams need different serials to count as
    // two.
    for (std::string& page : second.audioPages) std::memcpy(page.data() + 14, &second.serial, 4);
    return first + vorbis_craft::pageClip(second);
}

std::string oggWithHugeCodebook() {
    vorbis_craft::Headers headers = vorbis_craft::splitClip(oggFixture("stereo_44100_long"));
    // One entry above the computed limit, so the clip stays just too large when the stack bound
    // changes.
    headers.setup = vorbis_craft::withCodebooks(headers.setup, {{parlando::maxCodebookUsedEntries(parlando::OggOpenBounds.stackBytes) + 1}});
    return vorbis_craft::pageClip(headers);
}

std::string oggWithUnbuildableCodebook() {
    vorbis_craft::Headers headers = vorbis_craft::splitClip(oggFixture("stereo_44100_long"));
    // Only two codewords of one bit exist, so three entries of length 1 cannot all have one.
    headers.setup = vorbis_craft::withCodebooks(headers.setup, {vorbis_craft::bookOfLengths(vorbis_craft::Lengths::Listed, {1, 1, 1})});
    return vorbis_craft::pageClip(headers);
}

std::string oggWithHeavyHeaders() {
    vorbis_craft::Headers headers = vorbis_craft::splitClip(oggFixture("stereo_44100_long"));
    // The load comes from twelve equal codebooks together; the tests expect the heap refusal here,
    // not the one for a single large codebook.
    headers.setup = vorbis_craft::withCodebooks(headers.setup, std::vector<vorbis_craft::Codebook>(12, {256, 8}));
    return vorbis_craft::pageClip(headers);
}

}  // namespace clipcraft
