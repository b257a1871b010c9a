#include "firmware/stand_in.h"

namespace standin {

void resetFirmware() {
    resetThreads();
    resetEventFlags();
    resetMutexes();
    resetAudio();
    resetClock();
    resetDecodeRates();
    resetAtrac();
    resetIo();
    resetSysmem();
    resetModules();
    resetDmac();
    clearFaults();
    clearGuestMemory();
}

}  // namespace standin
