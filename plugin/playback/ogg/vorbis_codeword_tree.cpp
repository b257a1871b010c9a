#include "playback/ogg/vorbis_codeword_tree.h"

namespace parlando {

void beginCodewordTree(CodewordTree* tree) { *tree = CodewordTree{}; }

// The decoder's own steps, in its 32-bit arithmetic: a claimed codeword's node blocks the nodes
// above it for leaves, and the longer lengths' next codewords move past the nodes below it.
bool claimCodeword(CodewordTree* tree, uint32_t length) {
    uint32_t* next = tree->next;
    uint32_t taken = next[length];
    if (length < 32 && taken >> length != 0) return false;
    ++tree->used;
    for (uint32_t j = length; j > 0; --j) {
        if (next[j] & 1) {
            next[j] = j == 1 ? next[1] + 1 : next[j - 1] << 1;
            break;
        }
        ++next[j];
    }
    for (uint32_t j = length + 1; j < 33 && next[j] >> 1 == taken; ++j) {
        taken = next[j];
        next[j] = next[j - 1] << 1;
    }
    return true;
}

// A single used entry decodes without a tree; a book with no used entry gets no tables to build.
bool isCodewordTreeAccepted(const CodewordTree& tree) {
    if (tree.used <= 1) return true;
    for (uint32_t length = 1; length < 33; ++length)
        if (tree.next[length] & (0xffffffffu >> (32 - length))) return false;
    return true;
}

}  // namespace parlando
