#include "stand_in.h"

namespace standin {

void resetFirmware() {
    resetAtrac();
    resetIo();
    resetSysmem();
    resetModules();
    resetDmac();
    clearFaults();
    clearGuestMemory();
}

}  // namespace standin
