#include "clip_collection.h"

#include <system_error>

#include "clip_name.h"
#include "code_page.h"

namespace cliphoard {
namespace {

void takeEntry(const std::filesystem::directory_entry& entry, ClipFormatMap& formats,
               std::ostream& out) {
    std::error_code error;
    if (!entry.is_regular_file(error)) return;
    // Paths are held and printed in the code page; a name it cannot spell would be printed as
    // another name, and on a narrow open could reach another file.
    const std::filesystem::path name = entry.path().filename();
    if (!code_page::exactNarrow(name)) {
        out << "Skipped, name not in the code page: " << code_page::displayNarrow(entry.path())
            << std::endl;
        return;
    }
    const std::optional<ClipName> clip = parseClipName(name);
    if (!clip) return;
    ClipList& clips = formats.at(clip->extension);
    if (!clips.emplace(clip->voiceId, entry.path().native()).second) {
        out << "Duplicate voice id: " << clip->voiceId << ","
            << code_page::displayNarrow(entry.path()) << std::endl;
    }
}

}  // namespace

ClipFormatMap emptyClipFormatMap() {
    return ClipFormatMap{{".at3", {}}, {".ogg", {}}, {".wav", {}}};
}

bool collectClips(const std::filesystem::path& folder, ClipFormatMap& formats, std::ostream& out) {
    std::error_code error;
    std::filesystem::directory_iterator entry(folder, error);
    while (!error && entry != std::filesystem::directory_iterator()) {
        takeEntry(*entry, formats, out);
        entry.increment(error);
    }
    if (error) {
        // A typo in the path must not look like a folder without clips.
        out << "Error, could not read folder " << code_page::displayNarrow(folder) << std::endl;
        return false;
    }
    return true;
}

}  // namespace cliphoard
