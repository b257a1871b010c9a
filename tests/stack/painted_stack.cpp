/*
 * Runs a thread entry on a painted buffer and measures how much paint it overwrote. run switches
 * to the buffer; when the entry reaches runOnHostStack, the call is left in pending and control
 * switches back, so that run's loop can invoke it and resume the entry until startEntry marks it
 * finished. The thread-local running lets both sides find the same Run.
 */
#include "painted_stack.h"

#include <ucontext.h>

namespace stack_watch {
namespace {

constexpr uint32_t PaintWord = 0xC5A3E17Bu;

// One entry's run on a painted stack. The host side runs each firmware call the entry hands
// over and switches back, until the entry has returned.
struct Run {
    ucontext_t host;
    ucontext_t painted;
    SceKernelThreadEntry entry;
    SceSize argumentLength;
    void* argumentBlock;
    int result;
    bool finished;
    bool onPainted;
    const HostCall* pending;
};

thread_local Run* running = nullptr;

void startEntry() {
    Run* run = running;
    run->result = run->entry(run->argumentLength, run->argumentBlock);
    run->finished = true;
    run->onPainted = false;
}

// Also clears the pointer when a pending call throws out of run, whose Run is then gone.
struct Unbind {
    ~Unbind() { running = nullptr; }
};

}  // namespace

PaintedStack::PaintedStack(size_t bytes) : words_(bytes / sizeof(uint32_t), PaintWord) {}

void PaintedStack::repaint() { words_.assign(words_.size(), PaintWord); }

int PaintedStack::run(SceKernelThreadEntry entry, SceSize argumentLength, void* argumentBlock) {
    Run run{};
    run.entry = entry;
    run.argumentLength = argumentLength;
    run.argumentBlock = argumentBlock;
    getcontext(&run.painted);
    run.painted.uc_stack.ss_sp = words_.data();
    run.painted.uc_stack.ss_size = size();
    run.painted.uc_link = &run.host;
    makecontext(&run.painted, startEntry, 0);
    const Unbind unbind;
    running = &run;
    run.onPainted = true;
    swapcontext(&run.host, &run.painted);
    while (!run.finished) {
        run.pending->invoke(run.pending->context);
        run.onPainted = true;
        swapcontext(&run.host, &run.painted);
    }
    return run.result;
}

// The stack grows downwards, so paint left at the low end was not reached: with 14000 of 16384
// words untouched, the mark is 2384 * 4 = 9536 bytes.
size_t PaintedStack::highWaterMark() const {
    size_t untouched = 0;
    while (untouched < words_.size() && words_[untouched] == PaintWord) ++untouched;
    return (words_.size() - untouched) * sizeof(uint32_t);
}

bool onPaintedStack() { return running != nullptr && running->onPainted; }

void runOnHostStack(const HostCall& call) {
    if (!onPaintedStack()) {
        call.invoke(call.context);
        return;
    }
    Run* run = running;
    run->pending = &call;
    run->onPainted = false;
    swapcontext(&run->painted, &run->host);
}

}  // namespace stack_watch
