// DMA bypasses the processor's data cache: what the processor wrote must be written back before
// a transfer reads it, and what a transfer wrote must be invalidated before the processor reads
// it. Invalidation discards whole cache lines, so its ranges must start and end on line
// boundaries (64 bytes).
#pragma once

#include <cstdint>

namespace parlando::sys {

void writeBackDataCache(const void* data, uint32_t bytes);
void invalidateDataCache(void* data, uint32_t bytes);

}  // namespace parlando::sys
