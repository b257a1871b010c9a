// The stand-in's module table, as far as the module queries need it.
#pragma once

#include <cstdint>

namespace standin {

void registerModule(int32_t uid, uint32_t firstSegmentAddress, uint32_t firstSegmentSize);
void resetModules();

}  // namespace standin
