/*
 * Builds each event as one JSON object in a fixed buffer on the stack and hands it to the
 * emulator's device in a single call, so a trace needs no heap. The tick is state of its own:
 * setTraceTick stores it, and every later line carries it until the next call.
 */
#include "trace.h"

#include "game_firmware.h"

namespace testgame {
namespace {

constexpr int LineCapacity = 512;

uint32_t currentTick = 0;

class Line {
public:
    void text(const char* s) {
        while (*s != 0) put(*s++);
    }
    void quoted(const char* s) {
        put('"');
        for (; *s != 0; ++s) {
            const auto c = static_cast<unsigned char>(*s);
            if (c == '"' || c == '\\') put('\\');
            if (c < 0x20 || c >= 0x7F) {
                text("\\u00");
                put(hexDigit(c >> 4));
                put(hexDigit(c & 15));
            } else {
                put(char(c));
            }
        }
        put('"');
    }
    void number(int32_t value) {
        if (value < 0) put('-');
        // Negating as unsigned also works for the lowest value, -2147483648, whose magnitude does
        // not fit in int32_t. That magnitude has ten digits, just filling the array.
        uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
        char digits[10];
        int count = 0;
        do {
            digits[count++] = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        while (count > 0) put(digits[--count]);
    }
    void send() { sceIoDevctl(EmulatorDevice, EmulatorSendOutput, bytes_, length_, nullptr, 0); }

private:
    static char hexDigit(unsigned value) { return char(value < 10 ? '0' + value : 'a' + value - 10); }
    // A line that outgrows the buffer is cut; no event of the game comes near it.
    void put(char c) {
        if (length_ < LineCapacity) bytes_[length_++] = c;
    }
    char bytes_[LineCapacity];
    int length_ = 0;
};

}  // namespace

void setTraceTick(uint32_t tick) { currentTick = tick; }
uint32_t traceTick() { return currentTick; }

void trace(const char* event, const TraceField* fields, int count) {
    Line line;
    line.text("{\"tick\":");
    line.number(int32_t(currentTick));
    line.text(",\"event\":");
    line.quoted(event);
    for (int i = 0; i < count; ++i) {
        line.text(",");
        line.quoted(fields[i].key);
        line.text(":");
        if (fields[i].text != nullptr)
            line.quoted(fields[i].text);
        else
            line.number(fields[i].number);
    }
    line.text("}\n");
    line.send();
}

}  // namespace testgame
