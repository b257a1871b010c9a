#include "played_audio.h"

#include <vector>

#include "clock.h"

namespace video {

void PlayedAudio::feed() { feedBlocks(false); }

void PlayedAudio::feedAll() { feedBlocks(true); }

void PlayedAudio::feedBlocks(bool all) {
    const standin::Nanoseconds now = standin::clockNow();
    const std::vector<standin::CapturedBlock> blocks = standin::capturedBlocksFrom(next_);
    for (const standin::CapturedBlock& block : blocks) {
        const auto end = block.start + standin::Nanoseconds(block.samples.size() / 2) * standin::NanosecondsPerSecond / block.rate;
        if (!all && end > now) return;
        writer_.addAudio(block);
        ++next_;
    }
    // Every block handed over has been fed: a block still to come starts at now or later.
    writer_.audioSilentUntil(now);
}

}  // namespace video
