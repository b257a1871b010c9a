// The stand-in's mutexes, as tests see them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sys/firmware.h"

namespace standin {

struct MutexInfo {
    SceUID id;
    std::string name;
    SceUInt attributes;
    int lockLevel;  // 0 while free
    size_t waiters;
};

// Every mutex that exists, in the order of their ids.
std::vector<MutexInfo> mutexes();

void resetMutexes();  // deletes every mutex

}  // namespace standin
