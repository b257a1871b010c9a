// A codebook's codewords as the stream decoder assigns them to its used entries in turn, each the
// lowest free one of its length, when it first decodes: a book whose lengths overfill the tree, or
// with more than one used entry leave part of it free, gets no decode tables. The decoder then
// clears that book and every later one yet goes on using them, and a residue divides by its
// phrase book's dimensions, now 0. So the walk refuses such a book as the decoder would.
#pragma once

#include <cstdint>

namespace parlando {

struct CodewordTree {
    uint32_t next[33];  // per length, the next codeword of that length, kept as the decoder keeps it
    uint32_t used;      // entries given a codeword
};

void beginCodewordTree(CodewordTree* tree);
// The next used entry's codeword, of `length` bits (1 to 32); false when none is left for it.
bool claimCodeword(CodewordTree* tree, uint32_t length);
// Whether the decoder builds the book's tables from the codewords claimed.
bool isCodewordTreeAccepted(const CodewordTree& tree);

}  // namespace parlando
