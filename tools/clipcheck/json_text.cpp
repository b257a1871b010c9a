/*
 * Builds the literal one UTF-8 sequence at a time, escaping what JSON forbids raw and replacing
 * bytes that start no valid sequence.
 */
#include "json_text.h"

#include <cstdint>
#include <cstdio>

namespace clipcheck {
namespace {

// The length of the valid UTF-8 sequence at `at`, 0 when there is none.
size_t utf8Length(std::string_view text, size_t at) {
    const auto lead = uint8_t(text[at]);
    // Leads 0xC0 and 0xC1 could only begin overlong forms and 0xF5 upwards values past U+10FFFF,
    // so they give 0, as does a stray continuation byte.
    const size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                                      : lead >= 0xF0 && lead < 0xF5     ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i)
        if ((uint8_t(text[at + i]) & 0xC0) != 0x80) return 0;
    const auto second = uint8_t(text[at + 1 < text.size() ? at + 1 : at]);
    // Well-formed bytes may still spell an overlong form (E0 80), a surrogate (ED A0) or a value
    // past U+10FFFF (F4 90).
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second >= 0x90))
        return 0;
    return length;
}

}  // namespace

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        const size_t length = utf8Length(text, at);
        if (length == 0) {
            out += "\\ufffd";
            // Only one byte is skipped, so an "A" after a cut sequence survives.
            ++at;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (uint8_t(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(uint8_t(c)));
            out += escaped;
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out + "\"";
}

}  // namespace clipcheck
