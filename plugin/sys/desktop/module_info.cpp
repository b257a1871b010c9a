// Desktop: the module information record without a linker's tables.
#include "sys/module_info.h"

extern "C" constinit const ModuleInfoRecord module_info = makeModuleInfo(nullptr, nullptr, nullptr, nullptr, nullptr);
