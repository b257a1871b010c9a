// Decodes each clip from a voice pack on the firmware stand-in, three ways:
//   one-frame:    the plug-in's decoder, whose every ov_read call asks for one frame;
//   whole-buffer: the same stream through the same callbacks, ov_read asked for all that is
//                 left of the engine's fill;
//   heap:         the most Tremor and libogg hold at once while one stream is open, decoded
//                 to its end and closed.
//
//   ogg_bench [clip.ogg ...]     (default: the test clips)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "firmware/stand_in.h"
#include "playback/decoder_table.h"
#include "playback/ogg/ogg_stream_io.h"
#include "playback/pack_stream.h"
#include "playback/pcm_frames.h"
#include "playback/voice_pack_format.h"
#include "sys/firmware.h"
#include "test_media.h"
#include "tremor_heap.h"

using namespace parlando;
namespace fs = std::filesystem;

namespace {

constexpr int32_t EngineFill = 24000;
constexpr int Runs = 5;
constexpr const char* PackPath = "ms0:/voice.pak";

const char* const TestClips[] = {"mono_22050", "mono_48000", "stereo_22050", "stereo_48000", "stereo_44100_long"};

// A pack holding the one clip; the clip's source, with the pack file opened at the clip.
ClipSource packWith(const fs::path& folder, const std::string& clip) {
    // Each clip overwrites the same pack file, so report closes the handle on both of its ways out
    // before the next clip gets here. The caller owns the handle returned below.
    testing_media::writeFile(folder / "voice.pak", testing_media::packBytes("ogg", {{1, clip}}));
    const FileHandle file = fileOpen(PackPath, sys::IoReadOnly);
    return {file, voicePackClipStart(1), uint32_t(clip.size())};
}

// Goes before each open of the stream: fileOpen does not seek to the clip, and a finished decode
// leaves the file wherever its last read ended.
void rewind(const ClipSource& source) { fileSeek(source.file, source.offset, sys::SeekSet); }

struct Run {
    int64_t frames = 0;
    double seconds = 0;
};

// Keeps the fastest run, as disturbances from the rest of the system mostly add time. The rewind
// is untimed, but decode opens and closes the stream itself, so header parsing is part of the
// result.
template <typename Decode>
Run bestOf(const ClipSource& source, Decode decode) {
    Run best;
    for (int run = 0; run < Runs; ++run) {
        rewind(source);
        const auto start = std::chrono::steady_clock::now();
        const int64_t frames = decode();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The first run is taken unconditionally: best.seconds starts at 0, and no measured time
        // would be below that.
        if (run == 0 || seconds < best.seconds) best = {frames, seconds};
    }
    return best;
}

// Returns -1 when the clip does not open, which keeps that apart from 0 for a stream without
// audio.
int64_t oneFrameDecode(const ClipSource& source, std::vector<int16_t>& buffer) {
    ClipDecoder decoder;
    initOggDecoder(&decoder);
    if (!decoder.open(&source, 1)) return -1;
    int64_t frames = 0;
    // The first fill that delivers nothing ends the count; a shorter but non-empty fill does not.
    int32_t share;
    while ((share = decoder.decode(buffer.data(), EngineFill)) > 0) frames += share;
    decoder.close();
    return frames;
}

// The same fill as the decoder's, but each ov_read call may deliver as much as still fits.
int32_t wholeBufferFill(OggVorbis_File* stream, void* frames, int channels) {
    // Bytes in one frame of 16-bit samples: 2 for mono, 4 for stereo.
    const int blockAlign = 2 * channels;
    auto* destination = static_cast<char*>(sampleDestination(frames, EngineFill, uint16_t(channels)));
    int32_t got = 0;
    while (got < EngineFill) {
        // ov_read counts in bytes and may return far less than asked, hence the loop. With 1024
        // stereo frames in place, the next call writes at byte 4096 and asks for 22976 * 4 = 91904
        // bytes.
        const long bytes = ov_read(stream, destination + got * blockAlign, (EngineFill - got) * blockAlign, nullptr);
        // 0 is the end of the stream and a negative value an error; either ends this fill with
        // what it has so far.
        if (bytes <= 0) break;
        got += int32_t(bytes / blockAlign);
    }
    // Both closing steps need the final count, so they wait for the loop to end: with 1000 frames
    // got, the other 23000 are silenced.
    if (channels == 1) spreadMonoToStereo(frames, EngineFill, got);
    silenceFrom(frames, got, EngineFill);
    return got;
}

int64_t wholeBufferDecode(const ClipSource& source, std::vector<int16_t>& buffer) {
    // Tremor keeps the pointer to pack and passes it to the callbacks, so pack must live until
    // ov_clear is done with the stream.
    PackStream pack{source.file, source.offset, source.size, 0};
    OggVorbis_File stream;
    if (ov_open_callbacks(&pack, &stream, nullptr, 0, packStreamCallbacks) != 0) return -1;
    const int channels = ov_info(&stream, -1)->channels;
    int64_t frames = 0;
    int32_t share;
    while ((share = wholeBufferFill(&stream, buffer.data(), channels)) > 0) frames += share;
    ov_clear(&stream);
    return frames;
}

struct Heap {
    size_t peak;
    bool released;
};

Heap peakHeap(const ClipSource& source, std::vector<int16_t>& buffer) {
    rewind(source);
    // What is live beforehand is subtracted from the peak, so 10000 bytes before and a peak of
    // 60000 give 50000. Released means that the live count is back at exactly its old value after
    // the close.
    const size_t before = tremor_heap::liveBytes();
    tremor_heap::resetPeak();
    oneFrameDecode(source, buffer);
    return {tremor_heap::peakBytes() - before, tremor_heap::liveBytes() == before};
}

void report(const fs::path& clipPath, const fs::path& folder) {
    const std::string clip = testing_media::readFile(clipPath);
    const ClipSource source = packWith(folder, clip);
    // Two samples a frame even for a mono clip, whose samples are spread to stereo within this
    // buffer.
    std::vector<int16_t> buffer(size_t(EngineFill) * 2);

    // Opened once ahead of the measurements, which do not check for a failed open themselves, and
    // to learn the channels and rate for the printed line.
    ClipDecoder probe;
    initOggDecoder(&probe);
    rewind(source);
    if (!probe.open(&source, 1)) {
        std::printf("%-28s cannot be opened\n", clipPath.filename().c_str());
        fileClose(source.file);
        return;
    }
    const uint16_t channels = probe.channels;
    const uint32_t rate = probe.sampleRate;
    probe.close();

    const Heap heap = peakHeap(source, buffer);
    const Run oneFrame = bestOf(source, [&] { return oneFrameDecode(source, buffer); });
    const Run whole = bestOf(source, [&] { return wholeBufferDecode(source, buffer); });
    fileClose(source.file);

    // The length comes from the frames decoded, not from a header: 96000 frames at 48000 Hz are 2
    // s.
    const double audioSeconds = double(oneFrame.frames) / rate;
    // A ratio above 1 means that asking for one frame a call is slower; a real-time factor of 0.01
    // means that a second of audio takes 10 ms to decode. Differing frame counts or unreleased
    // heap add the mismatch note.
    std::printf("%-28s %2u ch %5u Hz %7.2f s %8.1f %8.1f %6.2f %9.5f %8.1f KiB%s\n", clipPath.filename().c_str(),
                channels, rate, audioSeconds, oneFrame.frames / oneFrame.seconds / 1e6, whole.frames / whole.seconds / 1e6,
                oneFrame.seconds / whole.seconds, oneFrame.seconds / audioSeconds, heap.peak / 1024.0,
                heap.released && oneFrame.frames == whole.frames ? "" : "  (MISMATCH: frames or heap not released)");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> clips;
    for (int i = 1; i < argc; ++i) clips.emplace_back(argv[i]);
    if (clips.empty())
        for (const char* name : TestClips)
            clips.push_back(fs::path(PARLANDO_SOURCE_DIR) / "tests/fixtures/ogg" / (std::string(name) + ".ogg"));

    const testing_media::TempFolder folder;
    standin::resetFirmware();
    standin::mountFolder("ms0", folder.path().string(), false);

    std::printf("best of %d runs, fills of %d frames; throughput in million frames a second; ratio = one-frame time "
                "/ whole-buffer time; real-time factor = one-frame decode time / audio time\n",
                Runs, EngineFill);
    std::printf("%-28s %5s %8s %9s %8s %8s %6s %9s %12s\n", "clip", "chan", "rate", "length", "1-frame", "whole",
                "ratio", "rt-factor", "peak heap");
    for (const fs::path& clip : clips) report(clip, folder.path());

    standin::resetFirmware();
    return 0;
}
