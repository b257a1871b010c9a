// Byte-wise on purpose: the module copies little (paths, headers, a decoder's few blocks), and
// these loops must not be turned back into calls of themselves (built without builtins).
#include "sys/psp/runtime/bytes.h"

#include <cstdint>

namespace parlando::runtime {

// Runs from the lowest byte up; moveBytes relies on that order when the destination starts below
// an overlapping source.
void* copyBytes(void* destination, const void* source, size_t count) {
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    while (count-- > 0) *to++ = *from++;
    return destination;
}

void* moveBytes(void* destination, const void* source, size_t count) {
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    // The unsigned difference wraps to a huge value when the destination lies below the source, so
    // one test finds both cases where a forward copy is right. With source 100, destination 104
    // and count 8 the difference is 4: copying forward would overwrite byte 104 before reading it,
    // so the loop below runs from the end.
    if (uintptr_t(to) - uintptr_t(from) >= count) return copyBytes(destination, source, count);
    while (count-- > 0) to[count] = from[count];
    return destination;
}

void* fillBytes(void* destination, int value, size_t count) {
    auto* to = static_cast<unsigned char*>(destination);
    while (count-- > 0) *to++ = static_cast<unsigned char>(value);
    return destination;
}

// Bytes compare as unsigned, so 0x80 ranks above 0x7F; a zero count compares equal.
int compareBytes(const void* left, const void* right, size_t count) {
    const auto* a = static_cast<const unsigned char*>(left);
    const auto* b = static_cast<const unsigned char*>(right);
    for (; count > 0; --count, ++a, ++b)
        if (*a != *b) return *a - *b;
    return 0;
}

// Only the low byte of `value` counts: -1 finds 0xFF.
const void* findByte(const void* data, int value, size_t count) {
    const auto* at = static_cast<const unsigned char*>(data);
    for (; count > 0; --count, ++at)
        if (*at == static_cast<unsigned char>(value)) return at;
    return nullptr;
}

size_t stringLength(const char* text) {
    size_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

int compareStrings(const char* left, const char* right) {
    return compareStringsUpTo(left, right, SIZE_MAX);
}

int compareStringsUpTo(const char* left, const char* right, size_t count) {
    const auto* a = reinterpret_cast<const unsigned char*>(left);
    const auto* b = reinterpret_cast<const unsigned char*>(right);
    for (; count > 0; --count, ++a, ++b) {
        if (*a != *b) return *a - *b;
        // The bytes are equal here, so a zero ends both strings. "ab" against "abc" already
        // returned -99 above.
        if (*a == 0) return 0;
    }
    return 0;
}

}  // namespace parlando::runtime
