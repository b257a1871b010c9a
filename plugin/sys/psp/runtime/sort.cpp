#include "sys/psp/runtime/sort.h"

#include <cstdint>

namespace parlando::runtime {
namespace {

// Runs this short are sorted by insertion: fewer comparisons than a heap takes for them.
constexpr size_t InsertionRun = 16;

struct Elements {
    unsigned char* base;
    size_t bytes;
    CompareElements compare;
    bool inWords;  // every element starts and ends on a word boundary

    unsigned char* at(size_t index) const { return base + index * bytes; }
    bool less(size_t a, size_t b) const { return compare(at(a), at(b)) < 0; }
    void swap(size_t a, size_t b) const {
        if (inWords) {
            auto* x = reinterpret_cast<uint32_t*>(at(a));
            auto* y = reinterpret_cast<uint32_t*>(at(b));
            for (size_t i = 0; i < bytes / 4; ++i) {
                const uint32_t kept = x[i];
                x[i] = y[i];
                y[i] = kept;
            }
            return;
        }
        unsigned char* x = at(a);
        unsigned char* y = at(b);
        for (size_t i = 0; i < bytes; ++i) {
            const unsigned char kept = x[i];
            x[i] = y[i];
            y[i] = kept;
        }
    }
};

void insertionSort(Elements elements, size_t count) {
    for (size_t next = 1; next < count; ++next)
        for (size_t at = next; at > 0 && elements.less(at, at - 1); --at) elements.swap(at, at - 1);
}

// The leaf reached from `root` by always stepping to the larger child, within `count` elements:
// one comparison a level.
size_t leafBelow(Elements elements, size_t root, size_t count) {
    size_t node = root;
    while (2 * node + 2 < count) node = elements.less(2 * node + 1, 2 * node + 2) ? 2 * node + 2 : 2 * node + 1;
    return 2 * node + 1 < count ? 2 * node + 1 : node;
}

// Makes the subtree at `root` of the first `count` elements a max-heap, its children's subtrees
// being heaps already. The root's element belongs on the path to the leaf of larger children, at
// the first node from the bottom that it does not exceed; the path above that node moves up one
// level, which the swaps with the root do from the bottom.
void siftDown(Elements elements, size_t root, size_t count) {
    size_t place = leafBelow(elements, root, count);
    while (place > root && elements.less(place, root)) place = (place - 1) / 2;
    for (; place > root; place = (place - 1) / 2) elements.swap(root, place);
}

void heapSort(Elements elements, size_t count) {
    for (size_t root = count / 2; root-- > 0;) siftDown(elements, root, count);
    for (size_t end = count - 1; end > 0; --end) {
        elements.swap(0, end);
        siftDown(elements, 0, end);
    }
}

}  // namespace

void sortElements(void* base, size_t count, size_t elementBytes, CompareElements compare) {
    if (count < 2 || elementBytes == 0) return;
    const bool inWords = elementBytes % 4 == 0 && uintptr_t(base) % 4 == 0;
    const Elements elements{static_cast<unsigned char*>(base), elementBytes, compare, inWords};
    if (count <= InsertionRun)
        insertionSort(elements, count);
    else
        heapSort(elements, count);
}

}  // namespace parlando::runtime
