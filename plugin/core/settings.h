// The settings record and its file on the memory stick.
#pragma once

#include <cstdint>

#include "sys/shared_word.h"

namespace parlando {

inline constexpr const char* SettingsPath = "ms0:/PSP/parlando/parlando.ini";
inline constexpr const char* InternalSettingsPath = "ef0:/PSP/parlando/parlando.ini";

inline constexpr int32_t VolumeMax = 100;  // percent
// AutoPlay: which pages advance by themselves once their time has passed.
inline constexpr int32_t AutoPlayOff = 0;
inline constexpr int32_t AutoPlayAll = 2;  // voiced and unvoiced pages; 1 is the voiced ones only

// Read everywhere without a lock; written by start-up and the in-game controls only.
// Field names are the keys as they stand in the file; the order is the file's line order.
struct Settings {
    SharedWord<int32_t> Volume;
    SharedWord<int32_t> AutoPlay;
    SharedWord<int32_t> WaitTimePerChar;
    SharedWord<int32_t> WaitTimeDialog;
    SharedWord<int32_t> WaitTimeDialogWithVoice;
    SharedWord<int32_t> SkipVoice;
    SharedWord<int32_t> DisableDialogTextSE;
    SharedWord<int32_t> DisableDialogSwitchSE;
    SharedWord<int32_t> DisableOriginalVoice;
    SharedWord<int32_t> ShowInfo;
    SharedWord<int32_t> PPSSPP;
};

extern Settings settings;

// The settings file on the storage the module was started from.
const char* settingsPath();

// Defaults, then the file if it opens, then clamping. False when the file did not open.
bool readSettings(Settings* record, const char* path);
// Rewrites the whole file. False when it could not be opened for writing.
bool writeSettings(const Settings* record, const char* path);

}  // namespace parlando
