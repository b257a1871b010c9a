// The game's trace: one JSON object a line on the emulator's standard output, each with the
// tick it happened at and its event, in the same form as the desktop game stand-in's.
#pragma once

#include <cstdint>

namespace testgame {

struct TraceField {
    const char* key;
    const char* text;  // null: the field is `number`
    int32_t number;
};

void setTraceTick(uint32_t tick);
uint32_t traceTick();
void trace(const char* event, const TraceField* fields = nullptr, int count = 0);

inline TraceField numberField(const char* key, int32_t value) { return {key, nullptr, value}; }
inline TraceField textField(const char* key, const char* value) { return {key, value, 0}; }

}  // namespace testgame
