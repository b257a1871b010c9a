// Desktop: the stand-in's DMA is a plain copy through the same memory the processor sees.
#include "sys/data_cache.h"

namespace parlando::sys {

void writeBackDataCache(const void*, uint32_t) {}

void invalidateDataCache(void*, uint32_t) {}

}  // namespace parlando::sys
