#include "playback/ogg/vorbis_lattice_values.h"

#include "playback/ogg/vorbis_header_bits.h"

namespace parlando {
namespace {

constexpr uint64_t HandheldLongMax = 0x7fffffff;

// `count` to the power `dimensions`, or HandheldLongMax + 1 once it passes that. The decoder's
// products only grow, so the last one passes the long exactly when one on the way does.
uint64_t boundedPower(uint64_t count, uint32_t dimensions) {
    if (count <= 1) return count;
    uint64_t power = 1;
    for (uint32_t i = 0; i < dimensions && power <= HandheldLongMax; ++i) power *= count;
    return power <= HandheldLongMax ? power : HandheldLongMax + 1;
}

}  // namespace

// The first guess in the decoder's signed arithmetic (a book of no entries shifts by nothing);
// then a step down while the count's power passes the entries, or up while the next one's does not.
bool findLatticeValues(uint32_t entries, uint32_t dimensions, uint32_t* values) {
    const int32_t bits = int32_t(bitWidth(entries));
    uint32_t count = entries >> ((bits - 1) * int32_t(dimensions - 1) / int32_t(dimensions));
    for (;;) {
        const uint64_t power = boundedPower(count, dimensions);
        const uint64_t nextPower = boundedPower(count + 1, dimensions);
        if (nextPower > HandheldLongMax) return false;
        if (power <= entries && nextPower > entries) {
            *values = count;
            return true;
        }
        count = power > entries ? count - 1 : count + 1;
    }
}

}  // namespace parlando
