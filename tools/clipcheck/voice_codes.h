// Voice codes in scenario bytes: "#", decimal digits, "v". The games' text bytes cannot hide
// them: "#" and the digits lie below every trail byte of the games' two-byte characters, and the
// byte after the digits is the code's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace clipcheck {

struct VoiceCode {
    std::string digits;  // as written, leading zeros kept
    uint32_t number;     // as the game parses them, modulo 2^32
};

// Fed a file's bytes in pieces of any size; tells each code as its letter arrives.
class VoiceCodeScanner {
public:
    explicit VoiceCodeScanner(std::function<void(const VoiceCode&)> found) : found_(std::move(found)) {}
    void feed(std::span<const uint8_t> bytes);

private:
    static constexpr size_t MaxKeptDigits = 32;  // a longer run is no clip's name in any mode
    std::function<void(const VoiceCode&)> found_;
    bool inCode_ = false;
    std::string digits_;
    size_t digitCount_ = 0;
    uint32_t number_ = 0;
};

}  // namespace clipcheck
