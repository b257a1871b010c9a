/*
 * Writes each event as one line of JSON, with numbers bare and all texts escaped through
 * jsonString. Bytes outside printable ASCII are escaped one by one, so a two-byte UTF-8 character
 * becomes two escapes and the output stays plain ASCII.
 */
#include "game/trace.h"

#include <cstdio>

namespace game {

std::string jsonString(const std::string& bytes) {
    std::string text = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            text += '\\';
            text += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            text += escaped;
        } else {
            text += char(c);
        }
    }
    return text + "\"";
}

void Trace::write(const char* event, std::initializer_list<Field> fields) {
    if (out_ == nullptr) return;
    *out_ << "{\"tick\":" << tick_ << ",\"event\":" << jsonString(event);
    for (const auto& [key, value] : fields) {
        *out_ << "," << jsonString(key) << ":";
        if (const auto* number = std::get_if<int64_t>(&value))
            *out_ << *number;
        else
            *out_ << jsonString(std::get<std::string>(value));
    }
    *out_ << "}\n";
}

}  // namespace game
