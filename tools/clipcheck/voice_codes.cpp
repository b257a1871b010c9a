/*
 * Finds voice codes with a small state machine whose state lives in the scanner between calls, so
 * a code split across two pieces is still found: "#00" followed by "042v" gives the digits "00042"
 * and the number 42.
 */
#include "voice_codes.h"

namespace clipcheck {

void VoiceCodeScanner::feed(std::span<const uint8_t> bytes) {
    for (const uint8_t byte : bytes) {
        // Starts afresh even inside a code: "#12#34v" reports 34 alone.
        if (byte == '#') {
            inCode_ = true;
            digits_.clear();
            digitCount_ = 0;
            number_ = 0;
            continue;
        }
        if (!inCode_) continue;
        if (byte >= '0' && byte <= '9') {
            if (digits_.size() < MaxKeptDigits) digits_.push_back(char(byte));
            ++digitCount_;
            number_ = number_ * 10 + uint32_t(byte - '0');
            continue;
        }
        if (byte == 'v' && digitCount_ > 0)
            found_({digitCount_ <= MaxKeptDigits ? digits_ : digits_ + "...", number_});
        inCode_ = false;
    }
}

}  // namespace clipcheck
