// Before Tremor opens a seekable clip it looks for the clip's last page: it reads back from the
// end in steps of 65535 bytes, each time scanning forward from the step's start to the end, until
// a step holds an intact page. When that page is of another stream than the first one, Tremor
// takes the clip for a chain and keeps every further stream's headers on its heap, unchecked.
// The same scan is made here through the clip's own callbacks, with static buffers only.
#pragma once

#include <cstdint>

#include <tremor/ivorbisfile.h>

namespace parlando {

// Bytes the scan may read, re-reads included: those of its first two steps (one step, then two),
// enough for a clip whose last page is cut short, as the intact page before it then starts
// within two steps of the end.
inline constexpr uint32_t MaxLastPageScanBytes = 3 * 65535;

// True when the source cannot seek (Tremor then looks for no last page) or when the last intact
// page found is of stream `serial`. False for another stream's page, for no page found within
// the bytes allowed, and for a source that cannot be read. A source that seeks is left at its
// start.
bool isLastPageOfStream(const ov_callbacks& callbacks, void* source, uint32_t serial);

}  // namespace parlando
