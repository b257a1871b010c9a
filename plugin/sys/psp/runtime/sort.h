// Sorting for the module's C library: heap sort in place, no recursion and no memory of its own.
#pragma once

#include <cstddef>

namespace parlando::runtime {

using CompareElements = int (*)(const void*, const void*);

void sortElements(void* elements, size_t count, size_t elementBytes, CompareElements compare);

}  // namespace parlando::runtime
