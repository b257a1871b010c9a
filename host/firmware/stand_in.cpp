#include "stand_in.h"

namespace standin {

void resetFirmware() {
    resetIo();
    resetSysmem();
    resetModules();
    resetDmac();
    clearFaults();
    clearGuestMemory();
}

}  // namespace standin
