// Handheld: this routine lies in the module's text, so its address is inside the module.
#include "sys/own_module.h"

#include <cstdint>

namespace parlando::sys {

GuestAddress ownModuleAddress() { return GuestAddress(reinterpret_cast<uintptr_t>(&ownModuleAddress)); }

}  // namespace parlando::sys
