// The memory stick as the plug-in sees it, made of what clipcheck was given: its game folder
// "ms0:/PSP/parlando/zero/" is a host folder (a game folder, or a folder of clips), or holds only
// "voice.pak", which is the pack given. Files are served by the firmware stand-in's folder
// device, with the handheld's rules: names in any letter case, nothing but regular files.
#pragma once

#include <filesystem>

namespace clipcheck {

inline constexpr const char* GameFolderPath = "ms0:/PSP/parlando/zero/";

// Resets the firmware stand-in and mounts the view; the plug-in's game is `zero`.
void mountGameFolder(const std::filesystem::path& folder);
void mountPack(const std::filesystem::path& pack);

}  // namespace clipcheck
