/*
 * Turns the reason a clip was refused into a short name and a sentence with a remedy.
 * describeRefusal sends the recorded reason and its detail number through whyRefused, which also
 * says whether the remedy must change the channels, and fixCommand writes the remedy for the
 * clip's format. The other describe functions cover clips that fail on their rate, their length or
 * their place in the pack. What the detail number means depends on the reason, so each case reads
 * it in its own way.
 */
#include "refusal_text.h"

#include <cstdio>

#include "playback/ogg/ogg_last_page.h"
#include "playback/ogg/ogg_open_bounds.h"

namespace clipcheck {
namespace {

using parlando::sys::ClipRefusal;

constexpr const char* Refused = "refused on the handheld: ";

std::string hex(uint32_t value, int digits) {
    char text[16];
    // `digits` is a least width, padded with zeros: 0x270 with 4 gives "0x0270". A larger value is
    // printed whole, and "0x" with eight digits fits the buffer.
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// A chunk id as it stands in the file, unprintable bytes as "?".
std::string chunkId(uint32_t word) {
    std::string id;
    for (int i = 0; i < 4; ++i) {
        // The lowest byte comes first, as RIFF ids read as little-endian words need: 0x5453494C
        // gives "LIST".
        const char c = char(word >> (8 * i));
        id += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return id;
}

// Extra options of the command that rewrites the clip: the channels or the rate to change.
struct Rewrite {
    bool toStereo = false;
    bool toRate = false;
};

std::string fixCommand(const std::string& format, const std::string& fileName, Rewrite rewrite) {
    const std::string in = fileName;
    // The output goes to another folder because neither tool can rewrite a file it is still
    // reading.
    const std::string out = "fixed/" + fileName;
    // sox applies options that stand before a file name to that file, so these go after the input
    // and before the output. A "v7.wav" to be made stereo gives "sox v7.wav -b 16 -e
    // signed-integer -c 2 fixed/v7.wav".
    std::string options = std::string(rewrite.toStereo ? " -c 2" : "") + (rewrite.toRate ? " -r 44100" : "");
    // Without -map_metadata -1 and +bitexact, ffmpeg may put a LIST chunk of tags before "data",
    // and the new file would be refused as chunk-before-data.
    if (format == "wav")
        return "rewrite it with: sox " + in + " -b 16 -e signed-integer" + options + " " + out +
               " (or: ffmpeg -i " + in + " -map_metadata -1 -fflags +bitexact -c:a pcm_s16le" +
               (rewrite.toStereo ? " -ac 2" : "") + (rewrite.toRate ? " -ar 44100" : "") + " " + out + ")";
    if (format == "ogg")
        return "rewrite it with: sox " + in + options + " -C 4 " + out + " (or: ffmpeg -i " + in +
               " -map_metadata -1 -c:a libvorbis -q:a 4" + (rewrite.toStereo ? " -ac 2" : "") +
               (rewrite.toRate ? " -ar 44100" : "") + " " + out + ")";
    // Any format other than wav and ogg gets this advice in words, with no command line.
    return std::string("encode it again with an ATRAC3 or ATRAC3plus encoder") +
           (rewrite.toRate ? " at 44100 Hz" : "") + (rewrite.toStereo ? " in stereo" : "") +
           " into a RIFF WAVE file with a \"fact\" chunk before \"data\"";
}

// `rewrite` defaults to no change, so a case names it only when the channels or the rate must
// differ.
struct Why {
    const char* reason;
    std::string text;
    Rewrite rewrite{};
};

std::string fmtSize(uint32_t size) {
    std::string text = "a \"fmt \" chunk of " + std::to_string(size) + " bytes, where the handheld takes only the plain 16";
    if (size == 40) text += " (40 is the extensible form, written for samples of other than 16 bits or more than 2 channels)";
    return text;
}

Why whyRefused(const std::string& format, ClipRefusal reason, uint32_t detail) {
    const bool atrac = format == "at3";
    switch (reason) {
    case ClipRefusal::FileNotOpened: return {"unopened", "the file cannot be opened"};
    case ClipRefusal::ClipTooShort:
        return {"too-short", "only " + std::to_string(detail) + " bytes, where " +
                                 (atrac ? "an ATRAC clip" : "a clip in a pack") + " needs at least 2048"};
    case ClipRefusal::HeaderCut: return {"header-cut", "it ends inside its header"};
    case ClipRefusal::NotRiffWave: return {"not-riff-wave", "not a RIFF WAVE file with \"fmt \" first"};
    case ClipRefusal::FmtNotCanonical: return {"fmt-not-16-bytes", fmtSize(detail)};
    case ClipRefusal::FmtTooShort:
        return {"fmt-too-short", "a \"fmt \" chunk of " + std::to_string(detail) + " bytes, fewer than 16"};
    case ClipRefusal::ChunkBeforeData:
        return {"chunk-before-data", "a \"" + chunkId(detail) + "\" chunk between \"fmt \" and \"data\""};
    case ClipRefusal::ChannelCount:
        // The pair asks for stereo and leaves the rate alone, so a clip of 6 channels gets " -c 2"
        // in its command.
        return {"channels", std::to_string(detail) + " channels, where the handheld plays 1 or 2", {true, false}};
    case ClipRefusal::SampleWidth:
        // A detail of 16 means the width itself is right, so the message blames the block
        // alignment instead.
        if (detail == 16) return {"sample-width", "a block alignment other than 2 bytes a channel"};
        return {"sample-width", std::to_string(detail) + "-bit samples, where the handheld plays 16-bit ones"};
    case ClipRefusal::LengthUnknown: return {"length-unknown", "the end of the file cannot be found"};
    case ClipRefusal::NotAtracFormat:
        return {"not-atrac", "format tag " + hex(detail, 4) + ", neither ATRAC3 (0x0270) nor ATRAC3plus (0xFFFE)"};
    case ClipRefusal::BlockAlignTooLarge:
        return {"block-align", "a block alignment of " + std::to_string(detail) + " bytes, more than 2048"};
    case ClipRefusal::NoFactBeforeData:
        return {"no-fact", "no \"fact\" chunk before \"data\", so its length is unknown"};
    case ClipRefusal::ChunksPastHeader:
        return {"chunks-past-header", "its chunks before \"data\" run past the first 8192 bytes or its RIFF size"};
    case ClipRefusal::AtracLibraryRefused:
        return {"atrac-library", "the ATRAC library refuses its data (error " + hex(detail, 8) + ")"};
    case ClipRefusal::NotVorbisStart:
        return {"not-vorbis", "it does not begin with one intact Vorbis identification page"};
    // Two sizes share the detail, the first in the low 16 bits: 0x08000100 reads as blocks of 256
    // and 2048.
    case ClipRefusal::BlockSizes:
        return {"block-sizes", "blocks of " + std::to_string(detail & 0xFFFF) + " and " + std::to_string(detail >> 16) +
                                   " samples, where the module takes 64 to 4096, the short ones no longer"};
    case ClipRefusal::HeaderPagesBroken:
        return {"header-pages", "its header pages are cut, damaged or not in turn"};
    case ClipRefusal::HeaderPagesTooLong:
        return {"headers-too-long", "its comment and setup headers take more than " +
                                        std::to_string(parlando::MaxHeaderPageBytes) + " bytes"};
    case ClipRefusal::CodebookTooLarge:
        // The limit is computed from the same stack bound the decoder's sources declare, so the
        // message follows when that bound changes.
        return {"codebook-too-large", "a codebook of " + std::to_string(detail) +
                                          " entries, more used ones than readThread's stack holds (" +
                                          std::to_string(parlando::maxCodebookUsedEntries(parlando::OggOpenBounds.stackBytes)) + ")"};
    case ClipRefusal::HeaderHeapTooLarge:
        return {"header-heap", "its headers need " + std::to_string(detail) +
                                   " bytes or more of the module's heap, more than the " +
                                   std::to_string(parlando::OggOpenBounds.heapShare) + " they may take"};
    case ClipRefusal::HeadersMalformed:
        return {"headers", "its comment or setup header holds what the stream decoder refuses"};
    case ClipRefusal::CodewordsNotBuilt:
        return {"codewords", "the codeword lengths of codebook " + std::to_string(detail) +
                                 " make no whole code, so the stream decoder cannot set that book up"};
    case ClipRefusal::LatticeOverflow:
        return {"lattice-values", "codebook " + std::to_string(detail) +
                                      " spreads its values on a lattice whose size the stream decoder cannot find "
                                      "within the handheld's 32-bit arithmetic"};
    case ClipRefusal::FloorRateTooLow:
        return {"floor-rate", "floor " + std::to_string(detail) +
                                  " of the first kind has a rate of 1, on which the stream decoder divides by zero"};
    case ClipRefusal::ChainedStream:
        return {"chained", "more than one logical stream (a chained file, the last page of stream " + hex(detail, 8) + ")"};
    case ClipRefusal::LastPageNotFound:
        return {"last-page", "no intact Ogg page found within the " + std::to_string(parlando::MaxLastPageScanBytes) +
                                 " bytes read back from its end (other bytes behind the stream?)"};
    case ClipRefusal::StreamDecoderRefused:
        // The detail is unsigned but the error is signed: 0xFFFFFFFF is shown as -1.
        return {"stream-decoder", "the stream decoder refuses it (error " + std::to_string(int32_t(detail)) + ")"};
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new reason. None, and any value without a case, ends at the general answer below.
    case ClipRefusal::None: break;
    }
    return {"refused", "the " + format + " decoder does not open it"};
}

}  // namespace

RefusalText describeRefusal(const std::string& format, const parlando::sys::ClipRefusalRecord& refusal,
                            const std::string& fileName) {
    const Why why = whyRefused(format, refusal.reason, refusal.detail);
    // No command is offered here, as it would have to read the very file that could not be opened.
    if (refusal.reason == ClipRefusal::FileNotOpened) return {why.reason, Refused + why.text};
    return {why.reason, Refused + why.text + "; " + fixCommand(format, fileName, why.rewrite)};
}

// The remedy always converts to 44100 Hz: "v7.ogg" gives "sox v7.ogg -r 44100 -C 4 fixed/v7.ogg".
RefusalText describeRate(const std::string& format, uint32_t rate, const std::string& fileName) {
    return {"sample-rate", Refused + std::string("a sample rate of ") + std::to_string(rate) +
                               " Hz, which the audio channel does not take; " +
                               fixCommand(format, fileName, {false, true})};
}

RefusalText describeLength(const std::string& format, int32_t totalFrames, const std::string& fileName) {
    // Every value but 0 is reported as unknown, so this is only for lengths already found
    // unplayable; 500 frames would be described as unknown too.
    const std::string why = totalFrames == 0 ? "it holds no samples" : "its length is unknown";
    // A header written to a pipe may say 0 bytes of samples while they follow it.
    if (format == "wav" && totalFrames == 0)
        return {"no-samples", "plays nothing on the handheld: its \"data\" chunk is empty; if samples follow it, "
                              "rewrite it with: sox --ignore-length " + fileName + " -b 16 -e signed-integer fixed/" +
                              fileName};
    // The empty braces ask for a plain rewrite that keeps both channels and rate.
    return {"no-samples", "plays nothing on the handheld: " + why + "; " + fixCommand(format, fileName, {})};
}

// No command here either: the offset belongs to the pack, and rewriting the clip would not change
// it.
RefusalText describeUnseekable(uint32_t offset) {
    return {"unseekable", Refused + std::string("the pack cannot be positioned at its offset ") + std::to_string(offset)};
}

}  // namespace clipcheck
