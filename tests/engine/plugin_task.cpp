/*
 * Runs a std::function as a firmware thread: the argument block carries only a pointer to it, and
 * its result becomes the thread's exit status.
 */
#include "plugin_task.h"

#include <cstring>

namespace engine_rig {
namespace {

int runTask(SceSize length, void* block) {
    Task* task = nullptr;
    if (length != sizeof task) return -1;
    std::memcpy(&task, block, sizeof task);
    return (*task)();
}

}  // namespace

SceUID startTask(const char* name, Task& task, int priority) {
    const SceUID id = sceKernelCreateThread(name, runTask, priority, 0x1000, 0, nullptr);
    Task* pointer = &task;
    // The start copies the block, so the address of a local is enough.
    if (id >= 0) sceKernelStartThread(id, sizeof pointer, &pointer);
    return id;
}

}  // namespace engine_rig
