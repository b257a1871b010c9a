// The module's entry points, called by the plug-in loader.
#pragma once

#include "sys/firmware.h"

extern "C" {
int module_start(SceSize argumentLength, void* argumentBlock);
int module_stop(SceSize argumentLength, void* argumentBlock);
}

// The module information record every module of the platform exports.
struct ModuleInfoRecord {
    uint16_t attributes;  // 0: user mode
    uint8_t version[2];   // major, minor
    char name[28];
};

extern "C" const ModuleInfoRecord module_info;
