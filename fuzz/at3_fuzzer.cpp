// The "at3" decoder's open and decode on arbitrary clip bytes, in pack mode and loose mode.
#include "clip_fuzz.h"
#include "playback/decoder_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::fuzzClip(parlando::initAt3Decoder, "at3", data, size);
    return 0;
}
