// The "ogg" decoder's open and decode on arbitrary clip bytes, in pack mode and loose mode. After
// its close, nothing of Tremor's heap may stay allocated. A failed ov_open_callbacks on some damaged
// streams keeps blocks that no call can free (Tremor's own leak: the serial number list, or the
// whole stream setup when the seekable open fails after the headers); those are released here so
// that LeakSanitizer reports only what the decoder leaks.
#include "clip_fuzz.h"
#include "memory_stick.h"
#include "playback/decoder_table.h"
#include "tremor_heap.h"

namespace {

void releaseTremorLeak() { tremor_heap::releaseWatched(); }

void checkNothingHeld() {
    fuzzing::check(tremor_heap::watchedBlocks() == 0, "the decoder left Tremor's memory allocated after close");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tremor_heap::watch(true);
    fuzzing::fuzzClip(parlando::initOggDecoder, "ogg", data, size, {releaseTremorLeak, checkNothingHeld});
    tremor_heap::watch(false);
    return 0;
}
