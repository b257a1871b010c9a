// The trace of a run: one JSON object a line, each with the tick it happened at and its event.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <variant>

namespace game {

class Trace {
public:
    using Value = std::variant<int64_t, std::string>;
    using Field = std::pair<const char*, Value>;

    // Null: nothing is written.
    explicit Trace(std::ostream* out = nullptr) : out_(out) {}

    void setTick(uint32_t tick) { tick_ = tick; }
    uint32_t tick() const { return tick_; }
    void write(const char* event, std::initializer_list<Field> fields = {});

private:
    std::ostream* out_;
    uint32_t tick_ = 0;
};

// A JSON string literal of the bytes, quotes included.
std::string jsonString(const std::string& bytes);

}  // namespace game
