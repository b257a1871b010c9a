// Desktop: the plug-in's module is the guest memory region its hook entries lie in.
#include "sys/own_module.h"

#include "sys/desktop/hook_entries.h"

namespace parlando::sys {

GuestAddress ownModuleAddress() { return PluginCodeBase; }

}  // namespace parlando::sys
