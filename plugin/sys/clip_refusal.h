// Why a decoder's open routine refused a clip. The handheld is told nothing (a clip it cannot play
// is skipped in silence); the desktop keeps the first reason given since it was last taken, so
// that a tool can say why the handheld will not play a clip.
#pragma once

#include <cstdint>

namespace parlando::sys {

// `detail` says more where a reason has a value to show: named with each reason.
enum class ClipRefusal : uint8_t {
    None,
    FileNotOpened,        // a loose clip file that cannot be opened
    ClipTooShort,         // fewer bytes than the format's minimum; detail: the bytes there are
    HeaderCut,            // the clip ends inside its header
    NotRiffWave,          // no "RIFF" ... "WAVE" ... "fmt " at the start
    FmtNotCanonical,      // a "fmt " chunk of other than 16 bytes; detail: its size
    FmtTooShort,          // a "fmt " chunk under 16 bytes; detail: its size
    ChunkBeforeData,      // no "data" right behind "fmt "; detail: the chunk id there, as 4 bytes
    ChannelCount,         // detail: the channels
    SampleWidth,          // a block alignment other than 2 bytes a channel; detail: the bits per sample
    LengthUnknown,        // a loose file whose end cannot be found
    NotAtracFormat,       // detail: the format tag
    BlockAlignTooLarge,   // detail: the block alignment
    NoFactBeforeData,     // the length in frames is unknown
    ChunksPastHeader,     // the chunks before "data" pass the bytes read at open or the RIFF size
    AtracLibraryRefused,  // detail: the library's error code
    NotVorbisStart,       // the first page is not one intact Vorbis identification page
    BlockSizes,           // blocks the module's heap or the format do not take; detail: the short
                          // block's size in samples, and the long one's in the upper 16 bits
    HeaderPagesBroken,    // the header pages after the first are cut, damaged or out of turn
    HeaderPagesTooLong,   // the header pages run past the bytes the walk may read
    CodebookTooLarge,     // more used entries than the opening thread's stack holds; detail: the entries
    HeaderHeapTooLarge,   // detail: what the headers need of the heap so far, in bytes
    HeadersMalformed,     // the comment or setup header holds what the stream decoder refuses
    CodewordsNotBuilt,    // codeword lengths that make no code the stream decoder builds; detail: the book
    LatticeOverflow,      // a lattice book on which the stream decoder's search for its count of values
                          // passes the handheld's 32-bit long; detail: the book
    FloorRateTooLow,      // a floor of the first kind of rate 1, on which its look divides by zero; detail: the floor
    ChainedStream,        // the last page is of another logical stream; detail: its serial
    LastPageNotFound,     // no intact page within the scan's bound from the end
    StreamDecoderRefused, // detail: the stream decoder's error code, as unsigned
};

void refuseClip(ClipRefusal reason, uint32_t detail = 0);

// For the open routines' checks: tells the reason and fails.
inline bool refused(ClipRefusal reason, uint32_t detail = 0) {
    refuseClip(reason, detail);
    return false;
}

}  // namespace parlando::sys
