// A lattice book (lookup type 1) holds as many values per dimension as the largest count whose
// power of its dimensions does not pass its entries. The stream decoder searches for that count
// from a first guess that can overshoot it far, taking the powers of each count it tries, and of
// the next, in a long: 32 bits on the handheld, where a power past them is undefined, its count
// may differ from the walk's and the rest of the setup header is then read otherwise. So the walk
// takes the decoder's own steps and refuses a book on which any of them passes 32 bits, on the
// desktop as well.
#pragma once

#include <cstdint>

namespace parlando {

// The values per dimension of a lattice book of `entries` and `dimensions` (at least 1), found as
// the decoder finds them; false when a power it takes passes the handheld's long.
bool findLatticeValues(uint32_t entries, uint32_t dimensions, uint32_t* values);

}  // namespace parlando
