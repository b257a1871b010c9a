/*
 * Turns a command line into a report and a status. The arguments are sorted first, then the
 * scenario codes are read if a second path was given, then the clips are checked, and both results
 * go to writeReport, whose answer chooses between passes and findings. The scenarios come before
 * the clips, so an unreadable second path is refused without waiting for the clip check.
 */
#include "check_run.h"

#include "clip_sets.h"
#include "code_page.h"
#include "progress_line.h"
#include "report.h"
#include "scenario_codes.h"

namespace clipcheck {
namespace {

constexpr const char* Usage =
    "Usage: clipcheck [--json] PACK_OR_FOLDER [SCENARIOS]\n"
    "  PACK_OR_FOLDER  a voice pack (at3.pak, ogg.pak, wav.pak or voice.pak), a game folder as on the\n"
    "                  memory stick (voice.pak or the folders at3, ogg, wav), or a folder of clips\n"
    "                  v<id>.<format> as cliphoard packs them\n"
    "  SCENARIOS       a folder of scenario files, or the game's disc image\n"
    "  --json          everything as one JSON document\n"
    "Status: 0 every clip plays and every voice code has its clip, 1 not so, 2 bad arguments.\n";

struct Arguments {
    bool json = false;
    std::vector<std::string> paths;
};

// Options and paths may come in any order, but the first path is always the clips and the second
// the scenarios.
bool parse(const std::vector<std::string>& args, Arguments& parsed, std::ostream& out) {
    for (const std::string& arg : args) {
        if (arg == "--json") {
            parsed.json = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            out << "clipcheck: unknown option " << arg << "\n";
            return false;
        } else {
            parsed.paths.push_back(arg);
        }
    }
    if (parsed.paths.empty() || parsed.paths.size() > 2) {
        out << Usage;
        return false;
    }
    return true;
}

}  // namespace

int runCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& progress, bool terminal) {
    // Help is answered only when it is the sole argument; beside others, parse refuses it as an
    // unknown option.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out << Usage;
        return StatusPasses;
    }
    Arguments parsed;
    if (!parse(args, parsed, out)) return StatusBadArguments;
    std::string error;
    // Stays empty only when no scenarios were given, since a failed read returns before the
    // report.
    std::optional<ScenarioCodes> codes;
    if (parsed.paths.size() == 2) {
        codes = readScenarioCodes(code_page::pathFromArgument(parsed.paths[1].c_str()), error);
        if (!codes) {
            out << "clipcheck: " << error << "\n";
            return StatusBadArguments;
        }
    }
    ProgressLine line(progress, terminal);
    const std::optional<ClipSet> set = checkClipSet(code_page::pathFromArgument(parsed.paths[0].c_str()),
                                                    [&](size_t done, size_t total) { line.show(done, total); }, error);
    // Cleared on success and failure alike, before the error or the report is written, as both may
    // go to the same terminal.
    line.clear();
    if (!set) {
        out << "clipcheck: " << error << "\n";
        return StatusBadArguments;
    }
    const ReportInput input{parsed.paths[0], parsed.paths.size() == 2 ? parsed.paths[1] : "", *set, codes};
    return writeReport(input, parsed.json, out) ? StatusPasses : StatusFindings;
}

}  // namespace clipcheck
