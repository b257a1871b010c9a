// The stand-in's DMA controller: every sceDmacMemcpy is recorded for tests.
#pragma once

#include <cstdint>
#include <vector>

namespace standin {

struct DmaTransfer {
    uint32_t destination;  // guest address; 0 for the plug-in's own memory outside guest memory
    uint32_t source;
    uint32_t size;
    int result;
};

std::vector<DmaTransfer> dmaTransfers();
// The transfers recorded so far, forgetting them: for long runs that look frame by frame.
std::vector<DmaTransfer> takeDmaTransfers();
// Transfers into guest memory made since the process started. Never reset: a reader that keeps
// a picture in guest memory can tell whether anything was copied there since it last looked.
uint64_t guestDmaWrites();
void resetDmac();

}  // namespace standin
