#include "video/played_audio.h"

#include "firmware/clock.h"

namespace video {

void PlayedAudio::feed(const std::vector<standin::CapturedBlock>& ended) {
    for (const standin::CapturedBlock& block : ended) writer_.addAudio(block);
    // With every block handed over fed, a block still to come starts at now or later.
    const standin::Nanoseconds now = standin::clockNow();
    if (standin::audioChannel().playingUntil <= now) writer_.audioSilentUntil(now);
}

void PlayedAudio::feedAll(const std::vector<standin::CapturedBlock>& rest) {
    for (const standin::CapturedBlock& block : rest) writer_.addAudio(block);
    writer_.audioSilentUntil(standin::clockNow());
}

}  // namespace video
