// cliphoard dir: one voice pack per clip format found in dir, written into the
// current working directory.
#include <iostream>
#include <string_view>

#include "clip_collection.h"
#include "code_page.h"
#include "pack_writer.h"

namespace {

constexpr int FailureStatus = -1;
constexpr const char* Usage = "Usage :\n\tcliphoard dir";

}  // namespace

int main(int argc, char** argv) {
    // Comes before any text, so that even the usage and version lines end in the same bytes on
    // every system.
    code_page::exactStandardOutput();
    std::ostream& out = std::cout;
    // The count is tested first, so argv[1] is read only when an argument exists; a run without
    // one ends with status 0, just as --help does.
    if (argc < 2 || std::string_view(argv[1]) == "--help") {
        out << Usage << std::endl;
        return 0;
    }
    if (std::string_view(argv[1]) == "--version") {
        out << "cliphoard " PARLANDO_VERSION "\n";
        return 0;
    }
    cliphoard::ClipFormatMap formats = cliphoard::emptyClipFormatMap();
    out << "Collecting files..." << std::endl;
    if (!cliphoard::collectClips(code_page::pathFromArgument(argv[1]), formats, out)) {
        return FailureStatus;
    }
    for (const auto& [extension, clips] : formats) {
        if (clips.empty()) continue;
        // Dropping the first character turns a key such as ".abc" into the tag "abc". A failure
        // ends the loop, and packs finished for earlier formats stay on disk.
        if (!cliphoard::writePack(extension.substr(1), clips, out)) return FailureStatus;
    }
    out << "All done." << std::endl;
    return 0;
}
