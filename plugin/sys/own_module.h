// Where the plug-in's own module lies, so that it is never taken for the game's.
#pragma once

#include "sys/guest_memory.h"

namespace parlando::sys {

// An address inside the plug-in's own module image.
GuestAddress ownModuleAddress();

}  // namespace parlando::sys
