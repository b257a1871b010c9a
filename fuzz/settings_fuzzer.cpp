// The settings reader on arbitrary file bytes: every value ends inside its range, and what the
// writer makes of it reads back as the same record.
#include <cstddef>
#include <cstdint>

#include "core/settings.h"
#include "memory_stick.h"

namespace {

using parlando::Settings;

// The member pointer lets the same loop body check different fields. The lower bound is 0
// throughout, so just the maximum is stored.
struct Range {
    parlando::SharedWord<int32_t> Settings::*field;
    int32_t maximum;
};

// Both loops below run over this table, so a setting without a row is neither range-checked nor
// compared after the write-back.
constexpr Range ranges[] = {
    {&Settings::Volume, 100},         {&Settings::AutoPlay, 2},
    {&Settings::WaitTimePerChar, 1000}, {&Settings::WaitTimeDialog, 10000},
    {&Settings::WaitTimeDialogWithVoice, 10000}, {&Settings::SkipVoice, 1},
    {&Settings::DisableDialogTextSE, 1}, {&Settings::DisableDialogSwitchSE, 1},
    {&Settings::DisableOriginalVoice, 1}, {&Settings::ShowInfo, 1},
    {&Settings::PPSSPP, 1},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::freshStick();
    fuzzing::putFile("PSP/parlando/parlando.ini", data, size);
    Settings record{};
    fuzzing::check(parlando::readSettings(&record, parlando::SettingsPath), "an existing file did not open");
    for (const Range& range : ranges) {
        const int32_t value = (record.*range.field).get();
        fuzzing::check(value >= 0 && value <= range.maximum, "a value outside its range");
    }

    // Goes to a second path, so the bytes fetched next come from the writer and not from the fuzz
    // input.
    fuzzing::check(parlando::writeSettings(&record, "ms0:/PSP/parlando/written.ini"), "the write-back did not open");
    const std::vector<uint8_t> written = fuzzing::fileBytes("PSP/parlando/written.ini");
    // Eleven settings at 12 to 31 bytes apiece put the whole file between 132 and 341 bytes; a new
    // setting changes the factor 11.
    fuzzing::check(written.size() >= 11 * 12 && written.size() <= 11 * 31, "the written file has no canonical size");
    // A separate record, so no value can carry over from the first read and hide a loss in the
    // file.
    Settings reread{};
    fuzzing::check(parlando::readSettings(&reread, "ms0:/PSP/parlando/written.ini"), "the written file did not open");
    for (const Range& range : ranges) {
        fuzzing::check((reread.*range.field).get() == (record.*range.field).get(), "the written file reads back otherwise");
    }
    return 0;
}
