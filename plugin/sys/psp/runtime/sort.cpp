/*
 * Sorts in two passes over the same array: it first turns the array into a max-heap, then swaps
 * the largest element to the end and repairs the shortened heap until one element is left.
 * Elements compares and moves raw bytes by index, so the element type does not matter.
 */
#include "sys/psp/runtime/sort.h"

namespace parlando::runtime {
namespace {

struct Elements {
    unsigned char* base;
    size_t bytes;
    CompareElements compare;

    unsigned char* at(size_t index) const { return base + index * bytes; }
    bool less(size_t a, size_t b) const { return compare(at(a), at(b)) < 0; }
    void swap(size_t a, size_t b) const {
        unsigned char* x = at(a);
        unsigned char* y = at(b);
        for (size_t i = 0; i < bytes; ++i) {
            const unsigned char kept = x[i];
            x[i] = y[i];
            y[i] = kept;
        }
    }
};

// Moves element `root` down until the subtree of the first `count` elements is a max-heap.
void siftDown(const Elements& elements, size_t root, size_t count) {
    for (;;) {
        size_t largest = root;
        const size_t left = 2 * root + 1;
        if (left < count && elements.less(largest, left)) largest = left;
        if (left + 1 < count && elements.less(largest, left + 1)) largest = left + 1;
        if (largest == root) return;
        elements.swap(root, largest);
        root = largest;
    }
}

}  // namespace

void sortElements(void* base, size_t count, size_t elementBytes, CompareElements compare) {
    const Elements elements{static_cast<unsigned char*>(base), elementBytes, compare};
    if (count < 2 || elementBytes == 0) return;
    // Elements from count / 2 on have no children: with five elements, sifting starts at 1 and
    // ends at 0.
    for (size_t root = count / 2; root-- > 0;) siftDown(elements, root, count);
    // After each swap, the elements from `end` on are in their final places.
    for (size_t end = count - 1; end > 0; --end) {
        elements.swap(0, end);
        siftDown(elements, 0, end);
    }
}

}  // namespace parlando::runtime
