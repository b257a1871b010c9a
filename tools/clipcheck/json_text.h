// JSON string literals for --json.
#pragma once

#include <string>
#include <string_view>

namespace clipcheck {

// The text as a quoted JSON string; bytes that are not valid UTF-8 become U+FFFD.
std::string jsonString(std::string_view text);

}  // namespace clipcheck
