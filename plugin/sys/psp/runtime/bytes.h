// Memory and string routines of the module's C library, under their own names so that the
// desktop tests can hold them against the desktop's C library.
#pragma once

#include <cstddef>

namespace parlando::runtime {

void* copyBytes(void* destination, const void* source, size_t count);
void* moveBytes(void* destination, const void* source, size_t count);
void* fillBytes(void* destination, int value, size_t count);
int compareBytes(const void* left, const void* right, size_t count);
const void* findByte(const void* data, int value, size_t count);
size_t stringLength(const char* text);
int compareStrings(const char* left, const char* right);
int compareStringsUpTo(const char* left, const char* right, size_t count);
constexpr int upperCase(int character) {
    return character >= 'a' && character <= 'z' ? character - ('a' - 'A') : character;
}

}  // namespace parlando::runtime
