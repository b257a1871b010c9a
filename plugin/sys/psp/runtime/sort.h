// Sorting for the module's C library, in place, without recursion or memory of its own: short
// runs by insertion, longer ones by a heap sort that finds each element's place from the leaf up
// (about one comparison a level instead of two). Not stable: equal elements end up side by side
// in no particular order, which is all Tremor asks (its codebook words and floor posts are
// distinct in a valid stream, and it refuses a floor whose sorted posts repeat).
#pragma once

#include <cstddef>

namespace parlando::runtime {

using CompareElements = int (*)(const void*, const void*);

void sortElements(void* elements, size_t count, size_t elementBytes, CompareElements compare);

}  // namespace parlando::runtime
