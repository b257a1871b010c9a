// The settings file: a tolerant reader of "key = number" entries and a canonical writer.
#include "core/settings.h"

#include <cstring>

#include "core/game_context.h"
#include "sys/firmware.h"

namespace parlando {

Settings settings;

const char* settingsPath() { return gameContext.storage == Storage::Internal ? InternalSettingsPath : SettingsPath; }

namespace {

enum class Kind { Number, Flag };

struct SettingRow {
    const char* key;
    SharedWord<int32_t> Settings::*field;
    int32_t defaultValue;
    Kind kind;
    int32_t maximum;  // numbers only
};

// The one list that defaults, reading, clamping and writing all walk, so a new setting needs its
// member in Settings and a row here. Row order is the line order of the written file. Flag rows
// carry a maximum that clamp does not consult.
constexpr SettingRow settingRows[] = {
    {"Volume", &Settings::Volume, VolumeMax, Kind::Number, VolumeMax},
    {"AutoPlay", &Settings::AutoPlay, AutoPlayAll, Kind::Number, AutoPlayAll},
    {"WaitTimePerChar", &Settings::WaitTimePerChar, 60, Kind::Number, 1000},
    {"WaitTimeDialog", &Settings::WaitTimeDialog, 800, Kind::Number, 10000},
    {"WaitTimeDialogWithVoice", &Settings::WaitTimeDialogWithVoice, 500, Kind::Number, 10000},
    {"SkipVoice", &Settings::SkipVoice, 1, Kind::Flag, 1},
    {"DisableDialogTextSE", &Settings::DisableDialogTextSE, 1, Kind::Flag, 1},
    {"DisableDialogSwitchSE", &Settings::DisableDialogSwitchSE, 1, Kind::Flag, 1},
    {"DisableOriginalVoice", &Settings::DisableOriginalVoice, 1, Kind::Flag, 1},
    {"ShowInfo", &Settings::ShowInfo, 1, Kind::Flag, 1},
    {"PPSSPP", &Settings::PPSSPP, 0, Kind::Flag, 1},
};

// Leaves room for the longest key in the table, WaitTimeDialogWithVoice with 23 characters.
constexpr uint32_t MaxKeyLength = 31;

bool isWhiteSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0; }
bool isKeyDelimiter(uint8_t c) { return isWhiteSpace(c) || c == '='; }
bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// One byte per call, as the file is tiny; false at the end of the file or on an error.
bool nextByte(SceUID fd, uint8_t& c) { return sceIoRead(fd, &c, 1) == 1; }

// Leading delimiters are skipped, so blank lines and the line ends left by the previous entry do
// no harm. The byte that ends the key is consumed: in "Volume = 80" that is the space, which
// leaves the '=' for readSeparator.
bool readKey(SceUID fd, char (&key)[MaxKeyLength + 1]) {
    uint8_t c = 0;
    do {
        if (!nextByte(fd, c)) return false;
    } while (isKeyDelimiter(c));
    uint32_t length = 0;
    key[length++] = char(c);
    while (length < MaxKeyLength && nextByte(fd, c) && !isKeyDelimiter(c)) key[length++] = char(c);
    key[length] = 0;
    return true;
}

// Anything but white space before the '=' fails, which ends the loop in readSettings; entries
// stored before that point are kept.
bool readSeparator(SceUID fd) {
    uint8_t c = 0;
    do {
        if (!nextByte(fd, c)) return false;
    } while (isWhiteSpace(c));
    return c == '=';
}

// Digits accumulate in unsigned 32-bit arithmetic; the byte after them is dropped.
bool readNumber(SceUID fd, uint32_t& value) {
    uint8_t c = 0;
    // Everything before the first digit is skipped, a minus sign included, so "-5" reads as 5.
    do {
        if (!nextByte(fd, c)) return false;
    } while (!isDigit(c));
    value = 0;
    do {
        value = value * 10 + uint32_t(c - '0');
    } while (nextByte(fd, c) && isDigit(c));
    return true;
}

// An unknown key matches no row and is ignored; when a key is repeated the last value wins. A
// number above the signed range turns negative here, for example 3000000000, and clamp then makes
// it 0 for a number or 1 for a flag.
void store(Settings* record, const char* key, uint32_t value) {
    for (const SettingRow& row : settingRows)
        if (std::strcmp(row.key, key) == 0) (record->*row.field).set(int32_t(value));
}

void clamp(Settings* record) {
    for (const SettingRow& row : settingRows) {
        SharedWord<int32_t>& field = record->*row.field;
        const int32_t value = field.get();
        if (row.kind == Kind::Flag)
            field.set(value != 0 ? 1 : 0);
        else
            field.set(value < 0 ? 0 : value > row.maximum ? row.maximum : value);
    }
}

// Ten digits hold the largest 32-bit value, 4294967295. The result has no terminator, so callers
// must use the returned count; 0 gives one digit because the loop body runs before its test.
uint32_t formatDecimal(uint32_t value, char (&digits)[10]) {
    char reversed[10];
    uint32_t count = 0;
    do {
        reversed[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (uint32_t i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
    return count;
}

void writeLine(SceUID fd, const char* key, uint32_t value) {
    char digits[10];
    const uint32_t count = formatDecimal(value, digits);
    sceIoWrite(fd, key, SceSize(std::strlen(key)));
    sceIoWrite(fd, " = ", 3);
    sceIoWrite(fd, digits, count);
    sceIoWrite(fd, "\r\n", 2);
}

}  // namespace

bool readSettings(Settings* record, const char* path) {
    // Defaults go in first, so a key absent from the file, or a file that does not open, still
    // leaves each field with a valid value.
    for (const SettingRow& row : settingRows) (record->*row.field).set(row.defaultValue);
    const SceUID fd = sceIoOpen(path, sys::IoReadOnly, sys::IoModeAll);
    if (fd < 0) return false;
    char key[MaxKeyLength + 1];
    uint32_t value = 0;
    while (readKey(fd, key) && readSeparator(fd) && readNumber(fd, value)) store(record, key, value);
    sceIoClose(fd);
    clamp(record);
    return true;
}

// The file is truncated and rebuilt from the table, so unknown keys or remarks a user added are
// not kept.
bool writeSettings(const Settings* record, const char* path) {
    const SceUID fd = sceIoOpen(path, sys::IoWriteCreateTruncate, sys::IoModeAll);
    if (fd < 0) return false;
    for (const SettingRow& row : settingRows) writeLine(fd, row.key, uint32_t((record->*row.field).get()));
    sceIoClose(fd);
    return true;
}

}  // namespace parlando
