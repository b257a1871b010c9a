// Desktop: the module information record without a linker's tables.
#include "core/module.h"

extern "C" constinit const ModuleInfoRecord module_info = makeModuleInfo(nullptr, nullptr, nullptr, nullptr, nullptr);
