// A thread's stack that the test provides: a region painted with a known word, on which a
// thread's entry runs, while every firmware call it makes runs on the host thread's own stack,
// as on the handheld, where such a call enters the kernel on a stack of its own. What the
// painted region lost of its paint is what the thread's own code needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sys/firmware.h"

namespace stack_watch {

class PaintedStack {
public:
    explicit PaintedStack(size_t bytes);
    PaintedStack(const PaintedStack&) = delete;
    PaintedStack& operator=(const PaintedStack&) = delete;

    // Paints the whole region again; only while no entry runs on it.
    void repaint();
    // Runs the entry on this stack. An exception thrown by a firmware call (a thread's exit in
    // the stand-in) leaves the entry's frames behind and reaches the caller.
    int run(SceKernelThreadEntry entry, SceSize argumentLength, void* argumentBlock);
    // Bytes from the region's top down to the deepest word written since the last paint.
    size_t highWaterMark() const;
    size_t size() const { return words_.size() * sizeof(uint32_t); }

private:
    std::vector<uint32_t> words_;
};

// True while the calling code runs on a painted stack.
bool onPaintedStack();

struct HostCall {
    void (*invoke)(void* context);
    void* context;
};
void runOnHostStack(const HostCall& call);

// Runs `call` on the host thread's own stack when the caller runs on a painted stack, and in
// place otherwise.
template <typename Call>
void onHostStack(Call&& call) {
    runOnHostStack({[](void* context) { (*static_cast<Call*>(context))(); }, &call});
}

}  // namespace stack_watch
