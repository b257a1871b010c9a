#include "stand_in.h"

namespace standin {

void resetFirmware() {
    resetIo();
    resetSysmem();
    resetModules();
    clearFaults();
    clearGuestMemory();
}

}  // namespace standin
