// The "ogg" decoder's open and decode on arbitrary clip bytes, in pack mode and loose mode. After
// its close, nothing of Tremor's heap may stay allocated. A failed ov_open_callbacks on some damaged
// streams keeps blocks that no call can free (Tremor's own leak: the serial number list, or the
// whole stream setup when the seekable open fails after the headers); those are released here so
// that LeakSanitizer reports only what the decoder leaks.
#include <ogg/ogg.h>

#include <cstring>

#include "clip_fuzz.h"
#include "memory_stick.h"
#include "playback/decoder_table.h"
#include "tremor_heap.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

constexpr size_t PageHeaderBytes = 27;
constexpr uint8_t Capture[4] = {'O', 'g', 'g', 'S'};

// Gives every whole page from the start, one after another, its checksum again (libogg's own
// routine). Bytes that are no page end the pages.
void sealPages(uint8_t* data, size_t size) {
    size_t at = 0;
    while (at + PageHeaderBytes <= size && std::memcmp(data + at, Capture, sizeof Capture) == 0) {
        ogg_page page{};
        page.header = data + at;
        page.header_len = long(PageHeaderBytes) + data[at + 26];
        if (at + size_t(page.header_len) > size) return;
        page.body = page.header + page.header_len;
        for (long i = PageHeaderBytes; i < page.header_len; ++i) page.body_len += page.header[i];
        if (at + size_t(page.header_len + page.body_len) > size) return;
        ogg_page_checksum_set(&page);
        at += size_t(page.header_len + page.body_len);
    }
}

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

// A changed page fails its checksum and both the header walk and libogg pass over it, so a
// changed header would almost never reach Tremor's set-up and first reads. Most changes get their
// pages sealed again; the rest keep the broken checksums.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (seed % 8 != 0) sealPages(data, size);
    return size;
}
