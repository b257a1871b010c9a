// The clips clipcheck was given, judged one by one: a voice pack, a game folder as on the memory
// stick (voice.pak, or the loose folders at3/, ogg/, wav/), or a folder of clips as cliphoard
// packs them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "clip_judge.h"

namespace clipcheck {

struct ClipResult {
    std::string label;   // a file name, or "id 42" for a pack's entry
    std::string format;  // "at3", "ogg" or "wav"
    std::string key;     // what a voice code names it by: the id in decimal, or a loose file's digits
    Verdict verdict;
};

// Something about the input as a whole; `fails` when a clip it holds is thereby not played.
struct InputFinding {
    std::string subject;
    std::string reason;
    std::string message;
    bool fails;
};

// The most digits a loose clip's name may hold: the voice code hook's path takes no more.
inline constexpr size_t MaxLooseDigits = 11;

enum class ClipSetKind { Pack, Loose, Folder };

struct ClipSet {
    ClipSetKind kind = ClipSetKind::Pack;
    std::string format;  // the format the handheld plays; for a folder of clips, every format found
    std::vector<ClipResult> clips;
    std::vector<InputFinding> findings;
};

using Progress = std::function<void(size_t done, size_t total)>;

// Nothing, with `error` set, when the path is neither a file nor a folder that can be read.
std::optional<ClipSet> checkClipSet(const std::filesystem::path& input, const Progress& progress, std::string& error);

}  // namespace clipcheck
