// The C library the module links in place of one for this target: the names the plug-in,
// Tremor and libogg call and the compiler's 64-bit division helpers. Tremor's file calls serve
// only its own file opener, which the plug-in never uses: they refuse.
#include <cstddef>
#include <cstdint>

#include "sys/psp/runtime/bytes.h"
#include "sys/psp/runtime/division.h"
#include "sys/psp/runtime/module_heap.h"
#include "sys/psp/runtime/setup_pause.h"
#include "sys/psp/runtime/sort.h"

using namespace parlando::runtime;

namespace {

constexpr int UpperTableOffset = 128;  // the table also answers for signed chars and EOF

struct UpperTable {
    int32_t entries[UpperTableOffset + 256];
};

// Filled at compile time: 'a' (97) lands in entry 225 and holds 65, while a negative value maps to
// itself, so EOF (-1) in entry 127 stays -1.
constexpr UpperTable makeUpperTable() {
    UpperTable table{};
    for (int c = -UpperTableOffset; c < 256; ++c) table.entries[c + UpperTableOffset] = upperCase(c);
    return table;
}

constexpr UpperTable upperTable = makeUpperTable();
// Points at the entry for 0, so a caller indexes it with the character itself, from -128 to 255.
const int32_t* const upperTableOrigin = upperTable.entries + UpperTableOffset;
int errorNumber = 0;

constexpr int EndOfFile = -1;

}  // namespace

extern "C" {

void* memcpy(void* destination, const void* source, size_t count) { return copyBytes(destination, source, count); }
void* memmove(void* destination, const void* source, size_t count) { return moveBytes(destination, source, count); }
void* memset(void* destination, int value, size_t count) { return fillBytes(destination, value, count); }
int memcmp(const void* left, const void* right, size_t count) { return compareBytes(left, right, count); }
// C takes the data as const but returns a plain pointer, hence the cast.
void* memchr(const void* data, int value, size_t count) { return const_cast<void*>(findByte(data, value, count)); }
size_t strlen(const char* text) { return stringLength(text); }
int strcmp(const char* left, const char* right) { return compareStrings(left, right); }
int strncmp(const char* left, const char* right, size_t count) { return compareStringsUpTo(left, right, count); }

int toupper(int character) { return upperCase(character); }
// Callers dereference the result once to get the table and then index it, so this returns the
// address of the pointer and not the table.
const int32_t** __ctype_toupper_loc() { return const_cast<const int32_t**>(&upperTableOrigin); }
int* __errno_location() { return &errorNumber; }

// The first call takes the heap's block from the firmware; null means that there is no block or no
// chunk large enough.
void* malloc(size_t bytes) {
    Heap* heap = moduleHeap();
    return heap == nullptr ? nullptr : heapAllocate(heap, bytes);
}

void* calloc(size_t count, size_t elementBytes) {
    Heap* heap = moduleHeap();
    return heap == nullptr ? nullptr : heapAllocateZeroed(heap, count, elementBytes);
}

// A null `data` allocates. A size of 0 does not free: the caller keeps a small chunk that still
// has to be freed.
void* realloc(void* data, size_t bytes) {
    Heap* heap = moduleHeap();
    return heap == nullptr ? nullptr : heapResize(heap, data, bytes);
}

void free(void* data) {
    // Null is turned away before moduleHeap() is asked, so freeing nothing never takes the block.
    if (data != nullptr) heapFree(moduleHeap(), data);
}

// Tremor sorts once for each codebook and floor while it sets a stream up: a point where the
// thread may rest.
void qsort(void* elements, size_t count, size_t elementBytes, CompareElements compare) {
    pauseSetup();
    sortElements(elements, count, elementBytes, compare);
}

void* fopen(const char*, const char*) { return nullptr; }
size_t fread(void*, size_t, size_t, void*) { return 0; }
int fseek(void*, long, int) { return EndOfFile; }
long ftell(void*) { return EndOfFile; }
int fclose(void*) { return EndOfFile; }

int64_t __divdi3(int64_t dividend, int64_t divisor) {
    int64_t remainder;
    return divideSigned(dividend, divisor, &remainder);
}

// The remainder keeps the dividend's sign: -7 % 2 gives -1, with a quotient of -3.
int64_t __moddi3(int64_t dividend, int64_t divisor) {
    int64_t remainder;
    divideSigned(dividend, divisor, &remainder);
    return remainder;
}

uint64_t __udivdi3(uint64_t dividend, uint64_t divisor) {
    uint64_t remainder;
    return divideUnsigned(dividend, divisor, &remainder);
}

uint64_t __umoddi3(uint64_t dividend, uint64_t divisor) {
    uint64_t remainder;
    divideUnsigned(dividend, divisor, &remainder);
    return remainder;
}

}  // extern "C"
