// The module's C library against the desktop's: the heap under exhaustion, growth, shrinking and
// fragmentation, Tremor streams opened and cleared on it, the 64-bit division helpers, sorting
// and the byte routines.
#include <gtest/gtest.h>

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sys/psp/runtime/bytes.h"
#include "sys/psp/runtime/division.h"
#include "sys/psp/runtime/heap.h"
#include "sys/psp/runtime/module_heap.h"
#include "sys/psp/runtime/sort.h"
#include "test_files.h"

using namespace parlando::runtime;

namespace {

// Null counts as aligned, since 0 leaves no remainder, so check for null first.
bool aligned(const void* data) { return uintptr_t(data) % HeapAlignment == 0; }

// A fresh heap for each test, laid over a vector that must not be resized while the heap is in
// use. Should initHeap fail, the fatal assertion in SetUp keeps the test's body from running.
struct HeapTest : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(initHeap(&heap, memory.data(), uint32_t(memory.size()))); }
    // The 3 extra bytes make the size odd, so initHeap has to deal with an end that is not
    // aligned.
    std::vector<uint8_t> memory = std::vector<uint8_t>(64 * 1024 + 3);
    Heap heap{};
};

TEST_F(HeapTest, ExhaustionGivesNullAndFreeingEverythingLeavesOneWholeChunk) {
    const uint32_t whole = heapLargestFree(&heap);
    std::vector<void*> taken;
    // Each size is taken until it fails, and the larger ones get what the smaller ones left. The
    // loop needs a request for 0 bytes to use up space as well, or it would not end.
    for (size_t bytes : {0, 1, 7, 8, 9, 100, 4096})
        for (void* data; (data = heapAllocate(&heap, bytes)) != nullptr;) {
            ASSERT_TRUE(aligned(data)) << bytes;
            // Fills the block to its last byte. If blocks overlapped each other or the heap's own
            // data, the frees and the totals below would go wrong.
            std::memset(data, 0xA5, bytes);
            taken.push_back(data);
        }
    EXPECT_EQ(heapAllocate(&heap, 1), nullptr);
    // Adding a header or rounding up would wrap this size to a small one, which could then seem to
    // fit.
    EXPECT_EQ(heapAllocate(&heap, SIZE_MAX), nullptr);
    // The product wraps as well, to SIZE_MAX - 3, so the multiplication needs its own check or a
    // limit that catches the result.
    EXPECT_EQ(heapAllocateZeroed(&heap, SIZE_MAX / 2, 4), nullptr);
    // Every other one first, so that each later free merges on both sides.
    for (size_t i = 0; i < taken.size(); i += 2) heapFree(&heap, taken[i]);
    for (size_t i = 1; i < taken.size(); i += 2) heapFree(&heap, taken[i]);
    EXPECT_EQ(heap.bytesInUse, 0u);
    // The largest free chunk is as large as at the start only if the freed neighbours were merged
    // all the way.
    EXPECT_EQ(heapLargestFree(&heap), whole);
    // The heap's own data and the alignment of both ends may cost three times HeapAlignment at
    // most. If that were 16, at least 65539 - 48 = 65491 bytes would have to be left.
    EXPECT_GE(whole + 2 * HeapAlignment, memory.size() - HeapAlignment);
}

TEST_F(HeapTest, ResizeGrowsInPlaceOrMovesAndShrinksGivingTheTailBack) {
    auto* a = static_cast<uint8_t*>(heapAllocate(&heap, 100));
    for (int i = 0; i < 100; ++i) a[i] = uint8_t(i);
    // Free space behind it: grows where it is.
    auto* grown = static_cast<uint8_t*>(heapResize(&heap, a, 1000));
    EXPECT_EQ(grown, a);
    // Takes the space directly behind the grown block, so that the next resize cannot extend it in
    // place.
    void* blocker = heapAllocate(&heap, 16);
    // Nothing free behind it any more: moves, contents kept.
    auto* moved = static_cast<uint8_t*>(heapResize(&heap, grown, 5000));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, grown);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(moved[i], i);
    const uint32_t before = heap.bytesInUse;
    EXPECT_EQ(heapResize(&heap, moved, 50), moved);
    // Going from 5000 to 50 bytes frees about 4950; asking for more than 4000 leaves room for
    // headers and rounding.
    EXPECT_LT(heap.bytesInUse, before - 4000);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(moved[i], i);
    // Too large: fails and leaves the data where it was.
    EXPECT_EQ(heapResize(&heap, moved, memory.size()), nullptr);
    // Byte 49 is the last one that the shrink kept. The failed resize has not freed the block, so
    // it is still the test's to free.
    EXPECT_EQ(moved[49], 49);
    heapFree(&heap, moved);
    heapFree(&heap, blocker);
    EXPECT_EQ(heap.bytesInUse, 0u);
}

TEST_F(HeapTest, ZeroedAllocationIsZeroAfterReuse) {
    void* dirty = heapAllocate(&heap, 256);
    std::memset(dirty, 0xFF, 256);
    heapFree(&heap, dirty);
    auto* clean = static_cast<uint8_t*>(heapAllocateZeroed(&heap, 64, 4));
    // Shows that the dirty block was really used again. The vector starts out as zeros, so fresh
    // memory would pass the next check without any clearing.
    EXPECT_EQ(clean, dirty);
    EXPECT_TRUE(std::all_of(clean, clean + 256, [](uint8_t b) { return b == 0; }));
}

// Tremor's heap calls, renamed in its archives, land on one heap of the module's size.
Heap tremorHeap;
// The heap over this memory is not ready until the test calls initHeap; the four functions below
// must not be called before that.
std::vector<uint8_t> tremorMemory(ModuleHeapBytes);

}  // namespace

extern "C" {
// C linkage and these exact names are what Tremor's archives refer to, so the functions stand
// outside the unnamed namespace. Changing a name breaks the link.
void* moduleHeap_malloc(size_t bytes) { return heapAllocate(&tremorHeap, bytes); }
void* moduleHeap_calloc(size_t count, size_t bytes) { return heapAllocateZeroed(&tremorHeap, count, bytes); }
void* moduleHeap_realloc(void* data, size_t bytes) { return heapResize(&tremorHeap, data, bytes); }
void moduleHeap_free(void* data) { heapFree(&tremorHeap, data); }
}

namespace {

// A clip in memory and the place read up to, which never passes the end because readClip limits
// each read to what is left.
struct Clip {
    std::string bytes;
    size_t at = 0;
};

// Works like fread: copies what is left at most and returns whole items. With 10 bytes left, a
// request for 4096 items of 1 byte copies 10 and returns 10, and the next one returns 0, the end
// of the stream.
size_t readClip(void* into, size_t size, size_t count, void* source) {
    auto* clip = static_cast<Clip*>(source);
    const size_t bytes = std::min(size * count, clip->bytes.size() - clip->at);
    std::memcpy(into, clip->bytes.data() + clip->at, bytes);
    clip->at += bytes;
    return bytes / size;
}

// Decodes the clip whole on the module's heap; the samples decoded.
long decodeOnModuleHeap(const std::string& name) {
    Clip clip{testing_media::readFile(std::string(PARLANDO_FIXTURES) + "/ogg/" + name)};
    OggVorbis_File stream;
    // The callbacks stand in the order read, seek, close, tell. Without seek Tremor treats the
    // stream as one that cannot be rewound, and without close the clip stays the caller's.
    const ov_callbacks callbacks{readClip, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&clip, &stream, nullptr, 0, callbacks) != 0) return -1;
    char pcm[4096];
    long total = 0;
    int section = 0;
    // ov_read returns bytes, so the total is in bytes of 16-bit samples. The loop ends at 0, the
    // end of the stream, and also at a negative code.
    for (long got; (got = ov_read(&stream, pcm, sizeof pcm, &section)) > 0;) total += got;
    // Gives back what the stream took from tremorHeap; the test's check for 0 bytes in use depends
    // on it.
    ov_clear(&stream);
    return total;
}

TEST(TremorOnModuleHeap, StreamsOpenDecodeAndClearLeavingTheHeapWhole) {
    ASSERT_TRUE(initHeap(&tremorHeap, tremorMemory.data(), ModuleHeapBytes));
    const uint32_t whole = heapLargestFree(&tremorHeap);
    // The first clip comes again at the end, to show that a heap used by the others still serves
    // it.
    for (const char* clip : {"mono_22050.ogg", "mono_48000.ogg", "hole_in_middle.ogg", "mono_22050.ogg"}) {
        // Nothing is in use between clips, so the peak printed below belongs to this clip alone.
        tremorHeap.peakBytesInUse = 0;
        EXPECT_GT(decodeOnModuleHeap(clip), 0) << clip;
        EXPECT_EQ(tremorHeap.bytesInUse, 0u) << clip;
        EXPECT_EQ(heapLargestFree(&tremorHeap), whole) << clip;
        std::printf("%s: peak heap %u bytes of %u\n", clip, tremorHeap.peakBytesInUse, ModuleHeapBytes);
    }
}

TEST(Division, MatchesTheProcessorsOwnOn64BitNumbers) {
    std::mt19937_64 random(7);
    std::vector<std::pair<int64_t, int64_t>> cases = {
        {0, 1}, {1, 1}, {-7, 2}, {7, -2}, {-7, -2}, {INT64_MAX, 1}, {INT64_MIN, 1}, {INT64_MIN, 3},
        {INT64_MAX, INT64_MAX}, {1LL << 40, (1LL << 32) + 1}, {123456789012345LL, 1000}, {5, 7}};
    // The shift of 0 to 62 bits gives divisors of very different lengths, and setting the lowest
    // bit keeps them from being 0: a shift of 62 leaves 0 to 3, which becomes 1 or 3. The fixed
    // seed repeats the same numbers in each run.
    for (int i = 0; i < 2000; ++i) cases.push_back({int64_t(random()), int64_t(random() >> (random() % 63)) | 1});
    for (const auto& [n, d] : cases) {
        int64_t rest = 0;
        // Division rounds towards zero and the rest takes the sign of the dividend: -7 / 2 is -3,
        // rest -1.
        ASSERT_EQ(divideSigned(n, d, &rest), n / d) << n << " / " << d;
        ASSERT_EQ(rest, n % d) << n << " % " << d;
        uint64_t urest = 0;
        // The same bits read as unsigned, so that negative cases become numbers with the top bit
        // set: -7 turns into 2^64 - 7.
        ASSERT_EQ(divideUnsigned(uint64_t(n), uint64_t(d), &urest), uint64_t(n) / uint64_t(d));
        ASSERT_EQ(urest, uint64_t(n) % uint64_t(d));
    }
    uint64_t rest = 0;
    // Dividing by 0 has a fixed result here, all bits set with the dividend as rest. The
    // processor's own division cannot be asked for comparison, as it is undefined in C++.
    EXPECT_EQ(divideUnsigned(42, 0, &rest), ~uint64_t(0));
    EXPECT_EQ(rest, 42u);
}

// Elements of any size and alignment: a key byte, then a tag that tells equal keys apart.
template <size_t Bytes>
struct Keyed {
    uint8_t bytes[Bytes];
    uint8_t key() const { return bytes[0]; }
    friend bool operator==(const Keyed& a, const Keyed& b) { return std::memcmp(a.bytes, b.bytes, Bytes) == 0; }
};

// Looks at the first byte only, so elements with equal keys compare as 0. Both values lie in 0 to
// 255, so the difference cannot overflow.
template <size_t Bytes>
int compareKeys(const void* a, const void* b) {
    return int(*static_cast<const uint8_t*>(a)) - int(*static_cast<const uint8_t*>(b));
}

// Sorted by key as the standard stable sort orders them, and the same elements, on a buffer offset
// by `misalign` bytes.
template <size_t Bytes>
void expectSortedLikeTheStandard(size_t count, int distinctKeys, const char* order, size_t misalign) {
    // The seed follows from the count and the element size, so a failing case can be repeated.
    std::mt19937 random(uint32_t(count * 31 + Bytes));
    std::vector<Keyed<Bytes>> values(count);
    for (size_t i = 0; i < count; ++i) {
        const std::string way = order;
        // The keys stay below `distinctKeys`, so 256 of them still fit a byte. Ascending, 64
        // elements with 64 keys get 0 to 63. Descending, 2 elements with 2 keys get 2 * 2 / 3 = 1
        // and 1 * 2 / 3 = 0.
        values[i].bytes[0] = uint8_t(way == "ascending" ? i * distinctKeys / std::max<size_t>(count, 1)
                                : way == "descending" ? (count - i) * distinctKeys / (count + 1)
                                                      : random() % distinctKeys);
        for (size_t t = 1; t < Bytes; ++t) values[i].bytes[t] = uint8_t(i >> (8 * (t % 4)));
    }
    std::vector<uint8_t> buffer(count * Bytes + misalign);
    // Copied bytewise: with no elements the vectors may hold no storage at all.
    std::copy_n(reinterpret_cast<const uint8_t*>(values.data()), count * Bytes, buffer.data() + misalign);
    sortElements(buffer.data() + misalign, count, Bytes, compareKeys<Bytes>);
    std::vector<Keyed<Bytes>> sorted(count);
    std::copy_n(buffer.data() + misalign, count * Bytes, reinterpret_cast<uint8_t*>(sorted.data()));

    std::vector<Keyed<Bytes>> expected = values;
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.key() < b.key(); });
    // Compares the keys alone, because sortElements may leave equal keys in another order than the
    // stable sort does.
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(sorted[i].key(), expected[i].key()) << order << " " << count << " at " << i;
    auto byTag = [](const auto& a, const auto& b) { return std::memcmp(a.bytes, b.bytes, Bytes) < 0; };
    // Ordering both lists by all their bytes removes that difference, so the comparison below
    // finds elements that were lost, doubled or damaged.
    std::sort(sorted.begin(), sorted.end(), byTag);
    std::sort(expected.begin(), expected.end(), byTag);
    EXPECT_TRUE(sorted == expected) << order << " " << count << ": not the same elements";
}

TEST(Sort, OrdersLikeTheStandardSortForAnyCountOrderKeysAndElementSize) {
    struct Case {
        size_t count;
        int distinctKeys;
        const char* order;
    };
    // Around the insertion runs' length, a codebook's size and Tremor's largest; all keys equal,
    // a few, all distinct; runs already in order and reversed.
    const Case cases[] = {{0, 1, "random"},    {1, 1, "random"},       {2, 2, "descending"}, {3, 3, "random"},
                          {15, 4, "random"},   {16, 16, "descending"}, {17, 256, "random"},  {18, 2, "random"},
                          {31, 1, "random"},   {64, 64, "ascending"},  {65, 64, "descending"},
                          {441, 256, "random"}, {625, 5, "random"},    {1808, 256, "descending"},
                          {4000, 100, "random"}};
    for (const Case& c : cases) {
        expectSortedLikeTheStandard<4>(c.count, c.distinctKeys, c.order, 0);
        expectSortedLikeTheStandard<4>(c.count, c.distinctKeys, c.order, 2);  // words not aligned: bytewise
        expectSortedLikeTheStandard<8>(c.count, c.distinctKeys, c.order, 0);
        expectSortedLikeTheStandard<1>(c.count, c.distinctKeys, c.order, 1);
        expectSortedLikeTheStandard<7>(c.count, c.distinctKeys, c.order, 0);
    }
}

// Tremor's use: pointers into an array of codewords, compared through the pointers.
TEST(Sort, OrdersPointersByWhatTheyPointTo) {
    std::mt19937 random(5);
    std::vector<uint32_t> words(600);
    for (uint32_t& w : words) w = random();
    std::vector<uint32_t*> pointers;
    // These point into `words`, which must not grow from here on. The sort moves the pointers, and
    // the words stay where they are.
    for (uint32_t& w : words) pointers.push_back(&w);
    sortElements(pointers.data(), pointers.size(), sizeof(uint32_t*), [](const void* a, const void* b) {
        // The comparison gets the address of an array element, and the element is itself a
        // pointer, hence the two steps.
        const uint32_t x = **static_cast<uint32_t* const*>(a), y = **static_cast<uint32_t* const*>(b);
        // A difference of two 32-bit words does not fit an int: 0xFFFFFFFF - 0 would come out as
        // -1, the wrong way round.
        return (x > y) - (x < y);
    });
    std::vector<uint32_t> expected = words;
    std::sort(expected.begin(), expected.end());
    for (size_t i = 0; i < words.size(); ++i) ASSERT_EQ(*pointers[i], expected[i]) << i;
}

TEST(Bytes, AgreeWithTheDesktopsCLibrary) {
    char buffer[64];
    for (int i = 0; i < 64; ++i) buffer[i] = char('a' + i % 26);
    char expected[64];
    std::memcpy(expected, buffer, 64);
    std::memmove(expected + 3, expected, 40);
    // The target begins 3 bytes after the source, so copying from the front would read bytes it
    // had already overwritten and repeat "abc".
    moveBytes(buffer + 3, buffer, 40);  // forwards overlap
    EXPECT_EQ(std::memcmp(buffer, expected, 64), 0);
    std::memmove(expected, expected + 5, 40);
    moveBytes(buffer, buffer + 5, 40);  // backwards overlap
    // Comparing the whole buffer also finds bytes written outside the 40 that were moved.
    EXPECT_EQ(std::memcmp(buffer, expected, 64), 0);
    // After the two moves there is a 'z' at 23 and another at 51; the first has to be found.
    EXPECT_EQ(findByte(buffer, 'z', 64), std::memchr(buffer, 'z', 64));
    EXPECT_EQ(findByte(buffer, '!', 64), nullptr);
    // The "\xff" pair tells whether bytes are compared as unsigned: 255 is above 'a', but as a
    // signed char it would be -1 and below.
    const char* pairs[][2] = {{"abc", "abd"}, {"abc", "abc"}, {"ab", "abc"}, {"\xff", "a"}, {"", ""}};
    for (const auto& p : pairs) {
        // strcmp promises only the sign of its result, so signs are compared, not values.
        EXPECT_EQ(compareStrings(p[0], p[1]) < 0, std::strcmp(p[0], p[1]) < 0) << p[0] << " " << p[1];
        EXPECT_EQ(compareStrings(p[0], p[1]) == 0, std::strcmp(p[0], p[1]) == 0) << p[0] << " " << p[1];
        EXPECT_EQ(compareStringsUpTo(p[0], p[1], 2) == 0, std::strncmp(p[0], p[1], 2) == 0);
    }
    EXPECT_EQ(stringLength("parlando"), 8u);
    // Covers characters passed as signed as well as unsigned values. Only 'a' to 'z' change, 97 to
    // 65 for the first; the others come back as they are, negative ones too.
    for (int c = -128; c < 256; ++c) ASSERT_EQ(upperCase(c), c >= 'a' && c <= 'z' ? c - 32 : c) << c;
}

}  // namespace
