// Handheld: nothing watches the plug-in.
#include "sys/observation.h"

namespace parlando::sys {

void observeStartUp(const StartUpOutcome&) {}
void observeVoiceRequest(const char*, uint32_t, int32_t) {}
void observeClipOutcome(ClipOutcome, uint32_t, int32_t) {}
void observePage(const PageState&) {}
void observeStrip(const StripPicture&) {}

}  // namespace parlando::sys
