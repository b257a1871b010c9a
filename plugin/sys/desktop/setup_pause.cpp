// Desktop: Tremor sorts with the desktop's C library, which knows no pause.
#include "sys/setup_pause.h"

namespace parlando::sys {

void setSetupPause(SetupPause) {}

}  // namespace parlando::sys
