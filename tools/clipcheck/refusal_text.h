// What a refusal means to a voice patch maker, and the command that makes a clip the handheld
// plays, for the clip file `fileName` (written to fixed/ beside it).
#pragma once

#include <string>

#include "sys/desktop/clip_refusal.h"

namespace clipcheck {

struct RefusalText {
    std::string reason;   // empty: no refusal
    std::string message;
};

RefusalText describeRefusal(const std::string& format, const parlando::sys::ClipRefusalRecord& refusal,
                            const std::string& fileName);
RefusalText describeRate(const std::string& format, uint32_t rate, const std::string& fileName);
RefusalText describeLength(const std::string& format, int32_t totalFrames, const std::string& fileName);
RefusalText describeUnseekable(uint32_t offset);

}  // namespace clipcheck
