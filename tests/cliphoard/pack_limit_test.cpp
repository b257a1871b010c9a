// The 4 GiB bound at its edge, where a black-box run would have to write 4 GiB.
#include <gtest/gtest.h>

#include "pack_index.h"

namespace {

TEST(CliphoardPackLimit, ClipMayEndExactlyAtTheLastByte) {
    struct Case {
        uint64_t offset;
        uint64_t size;
        bool fits;
    };
    const Case cases[] = {
        {20, 0xFFFFFFFFull - 20, true},
        {20, 0xFFFFFFFFull - 20 + 1, false},
        {0xFFFFFFFFull, 0, true},
        {0xFFFFFFFFull, 1, false},
        {20, ~0ull, false},  // a size near 2^64 must not wrap round to fit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " + " << c.size);
        EXPECT_EQ(cliphoard::clipFitsInPack(c.offset, c.size), c.fits);
    }
}

}  // namespace
