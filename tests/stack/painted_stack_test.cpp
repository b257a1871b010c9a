// The measure itself: the deepest word a thread's own code writes counts, what a firmware call
// writes on the host thread's stack does not.
#include <gtest/gtest.h>

#include "painted_stack.h"

namespace {

constexpr size_t LocalBytes = 6000;
constexpr size_t CallBytes = 20000;
// The run's own frames and the entry's: small beside the buffers above.
constexpr size_t Frames = 1024;

// Writes a buffer of its own; returns its last byte.
int fillLocalBuffer(SceSize, void*) {
    volatile uint8_t buffer[LocalBytes];
    for (size_t i = 0; i < LocalBytes; ++i) buffer[i] = uint8_t(i);
    return buffer[LocalBytes - 1];
}

int fillOnHostStack(SceSize, void*) {
    int last = 0;
    stack_watch::onHostStack([&] {
        volatile uint8_t buffer[CallBytes];
        for (size_t i = 0; i < CallBytes; ++i) buffer[i] = uint8_t(i);
        last = buffer[CallBytes - 1] + (stack_watch::onPaintedStack() ? 1000 : 0);
    });
    return last + (stack_watch::onPaintedStack() ? 0 : 1000);
}

TEST(PaintedStack, CountsTheDeepestWordOfTheEntrysOwnFrames) {
    stack_watch::PaintedStack stack(64 * 1024);
    EXPECT_EQ(stack.run(fillLocalBuffer, 0, nullptr), uint8_t(LocalBytes - 1));
    EXPECT_GE(stack.highWaterMark(), LocalBytes);
    EXPECT_LT(stack.highWaterMark(), LocalBytes + Frames);
}

// On a stack that an earlier run went deep into and that was painted again since.
TEST(PaintedStack, LeavesOutWhatAHostStackCallWrites) {
    stack_watch::PaintedStack stack(64 * 1024);
    stack.run(fillLocalBuffer, 0, nullptr);
    stack.repaint();
    EXPECT_EQ(stack.run(fillOnHostStack, 0, nullptr), uint8_t(CallBytes - 1));
    EXPECT_GT(stack.highWaterMark(), 0u);
    EXPECT_LT(stack.highWaterMark(), Frames);
    EXPECT_FALSE(stack_watch::onPaintedStack());
}

}  // namespace
