// parlando-host: runs the plug-in inside the desktop stand-ins of the firmware and the game,
// and plays a scenario script in the game.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "core/game_context.h"
#include "example_media.h"
#include "firmware/audio.h"
#include "firmware/audio_wav.h"
#include "firmware/clock.h"
#include "firmware/dmac.h"
#include "firmware/stand_in.h"
#include "game/dialog_game.h"
#include "game/disc_scenarios.h"
#include "game/game_module.h"
#include "game/scenario.h"
#include "progress_line.h"
#include "snapshots/frame_snapshots.h"
#include "sys/desktop/observers.h"
#include "sys/firmware.h"
#include "sys/module_info.h"
#ifdef PARLANDO_VIDEO
#include "video/run_video.h"
#endif

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* Usage =
    "usage: parlando-host [options]\n"
    "  --example DIR     write the built-in example (memory stick, disc and scenario) under DIR and\n"
    "                    play it; the trace, the heard audio and the screens go to DIR/trace.jsonl,\n"
    "                    DIR/heard.wav and DIR/frames/\n"
    "  --ms DIR          host folder served as ms0:/ (the memory stick)\n"
    "  --disc PATH       host folder or ISO 9660 image served as disc0:/ (read-only)\n"
    "  --base ADDR       load address of the game's main module (default 0x08804000)\n"
    "  --scenario FILE   play this scenario script in the game (format: docs/scenario-format.md)\n"
    "  --disc-scenario NAME\n"
    "                    play the scenario NAME.bin that the game loads from its disc image: the\n"
    "                    copy in an unmarked mc1 entry, else the one its file list record points at\n"
    "                    (docs/game-stand-in.md)\n"
    "  --trace FILE      write what happened as JSON lines: hook calls, voice requests, clips opened\n"
    "                    or failed with their deadline, automatic presses, sounds with their volume,\n"
    "                    the game's own voice\n"
    "  --wav FILE        write the audio the plug-in played, as 16-bit stereo WAV\n"
    "  --frames DIR      save the screen (the frame buffer the game presented) as DIR/frame-<tick>.png\n"
    "                    whenever the on-screen strip changes: a new message, or the strip gone\n"
    "  --frame-at TICK   save the screen at this tick as well (repeatable; needs --frames)\n"
    "  --video FILE      write the screens at 30 frames a second with the audio the plug-in played,\n"
    "                    each block at the tick it was played: .mp4 or .mkv (H.264 and AAC) or\n"
    "                    .webm (VP9 and Opus)\n"
    "  --wall-clock      let the game's time pass as fast as real time, for a person listening\n"
    "                    (by default time is virtual: the run is as fast as the machine allows)\n"
    "  --decode-rate FORMAT=FRAMES\n"
    "                    the clip frames a second the handheld decodes of FORMAT (wav, ogg, at3),\n"
    "                    charged to the reading thread in virtual time; 0 makes decoding free\n"
    "                    (repeatable; defaults: wav=2000000, ogg=350000, at3=1500000)\n"
    "  --help            this text\n";

struct Options {
    fs::path memoryStick;
    fs::path disc;
    uint32_t gameBase = 0x08804000;
    fs::path scenario;
    std::string discScenario;
    bool wallClock = false;
    fs::path trace;
    fs::path wav;
    host::SnapshotPlan frames{{}, {}, true};
    fs::path video;
    std::vector<std::pair<std::string, uint32_t>> decodeRates;
};

// FORMAT=FRAMES, a format the stand-in charges and a number of frames a second.
bool parseDecodeRate(const std::string& value, Options& options) {
    // The format must be one that decodeRate() knows, so a misspelt name is turned down here.
    // "ogg=350000" splits at the first equals sign into "ogg" and 350000.
    const size_t equals = value.find('=');
    if (equals == std::string::npos || !standin::decodeRate(value.substr(0, equals))) return false;
    const std::string digits = value.substr(equals + 1);
    char* end = nullptr;
    const unsigned long long rate = std::strtoull(digits.c_str(), &end, 10);
    // strtoull returns its largest value on overflow, so the range check catches numbers too long
    // for 64 bits as well.
    if (digits.empty() || *end != 0 || rate > 0xFFFFFFFFull) return false;
    options.decodeRates.emplace_back(value.substr(0, equals), uint32_t(rate));
    return true;
}

// Options are applied in the order given, so a later one replaces an earlier value. Rules that
// involve two options wait until after the loop, where the order no longer matters. False means
// that the caller prints the usage.
bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help") {
            std::cout << Usage;
            std::exit(0);
        }
        if (option == "--wall-clock") {
            options.wallClock = true;
            continue;
        }
        // Each option from here on takes a value; the ones without are handled above, so that they
        // may stand last on the command line.
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (option == "--example") {
            // The example is written to the host's disk here, during parsing, because the paths it
            // returns are needed as options.
            const host::ExampleMedia media = host::writeExampleMedia(value);
            options.memoryStick = media.memoryStick;
            options.disc = media.disc;
            options.scenario = media.scenario;
            // Output paths already given are kept: "--wav a.wav --example demo" writes a.wav and
            // demo/trace.jsonl. The stick, disc and scenario, by contrast, replace earlier ones.
            if (options.trace.empty()) options.trace = fs::path(value) / "trace.jsonl";
            if (options.wav.empty()) options.wav = fs::path(value) / "heard.wav";
            if (options.frames.folder.empty()) options.frames.folder = fs::path(value) / "frames";
        } else if (option == "--ms") {
            options.memoryStick = value;
        } else if (option == "--disc") {
            options.disc = value;
        } else if (option == "--base") {
            size_t used = 0;
            try {
                options.gameBase = uint32_t(std::stoul(value, &used, 0));
            } catch (const std::exception&) {
                return false;
            }
            // stoul stops at the first character it cannot use, so "0x0880zz" parses but is turned
            // down here.
            if (used != value.size()) return false;
        } else if (option == "--scenario") {
            options.scenario = value;
        } else if (option == "--disc-scenario") {
            options.discScenario = value;
        } else if (option == "--trace") {
            options.trace = value;
        } else if (option == "--wav") {
            options.wav = value;
        } else if (option == "--video") {
            options.video = value;
        } else if (option == "--frames") {
            options.frames.folder = value;
        } else if (option == "--decode-rate") {
            if (!parseDecodeRate(value, options)) return false;
        } else if (option == "--frame-at") {
            char* end = nullptr;
            const unsigned long long tick = std::strtoull(value.c_str(), &end, 0);
            if (value.empty() || *end != 0 || tick > 0xFFFFFFFFull) return false;
            options.frames.ticks.insert(uint32_t(tick));
        } else {
            return false;
        }
    }
    if (!options.frames.ticks.empty() && options.frames.folder.empty()) return false;
    // The example sets options.scenario, so --example together with --disc-scenario is turned down
    // too.
    if (!options.scenario.empty() && !options.discScenario.empty()) return false;
    return !options.memoryStick.empty() && !options.disc.empty();
}

// The game on the disc, read as the game's own start would: the first bytes of UMD_DATA.BIN.
std::optional<game::Title> titleOnDisc() {
    const SceUID fd = sceIoOpen("disc0:/UMD_DATA.BIN", parlando::sys::IoReadOnly, 0);
    if (fd < 0) return std::nullopt;
    char bytes[10] = {};
    const int read = sceIoRead(fd, bytes, sizeof bytes);
    sceIoClose(fd);
    // The bytes have no closing zero, hence the explicit length. A file shorter than ten bytes
    // counts as no known title.
    return read == int(sizeof bytes) ? game::titleOfDisc(std::string(bytes, sizeof bytes)) : std::nullopt;
}

const char* gameName(parlando::Game game) {
    switch (game) {
        case parlando::Game::Zero: return "zero";
        case parlando::Game::Ao: return "ao";
        default: return "none (idle)";
    }
}

constexpr const char* SettingsPath = "ms0:/PSP/parlando/parlando.ini";
constexpr uint32_t MaxSettingsShown = 4096;  // the plug-in writes a few hundred bytes

// The start of the settings file, read through the memory stick as the plug-in reads it; none
// when the stick holds no such file.
std::optional<std::string> settingsOnStick() {
    const SceUID fd = sceIoOpen(SettingsPath, parlando::sys::IoReadOnly, 0);
    if (fd < 0) return std::nullopt;
    std::string text(MaxSettingsShown, '\0');
    const int got = sceIoRead(fd, text.data(), MaxSettingsShown);
    sceIoClose(fd);
    // A read that fails returns a negative number, which becomes an empty text. Callers can thus
    // tell a file that opened but gave nothing from one that did not open.
    text.resize(size_t(std::max(got, 0)));
    return text;
}

void reportSettings() {
    const std::optional<std::string> settings = settingsOnStick();
    if (settings) {
        std::cout << "settings written to " << SettingsPath << ":\n" << *settings;
        return;
    }
    // Opening the path as a folder tells the two reasons apart: something of that name is in the
    // way, or the file could not be created.
    const SceUID folder = sceIoDopen(SettingsPath);
    if (folder >= 0) sceIoDclose(folder);
    std::cout << "settings not written: " << SettingsPath
              << (folder >= 0 ? " is a folder" : " cannot be created as a file") << "; the plug-in uses the defaults\n";
}

// Where the plug-in's start-up stopped, as it reported it.
struct StartUpWatch : parlando::sys::PluginObserver {
    parlando::Game game = parlando::Game::None;
    std::optional<std::string> format;  // none: no clips
    std::string clipFolder;
    uint32_t packClips = 0;

    // Keeps the format and folder as strings of its own, because they are printed after the
    // start-up call has returned. A null format means that no clips were found, and it becomes an
    // empty optional.
    void startedUp(const parlando::sys::StartUpOutcome& outcome) override {
        game = parlando::Game(outcome.game);
        format = outcome.format == nullptr ? std::nullopt : std::optional<std::string>(outcome.format);
        clipFolder = outcome.clipFolder;
        packClips = outcome.packClips;
    }
};

void reportStartUp(const StartUpWatch& startUp) {
    std::cout << "game: " << gameName(startUp.game) << "\n";
    if (!startUp.format) {
        std::cout << "clips: none found; the plug-in stays idle\n";
        return;
    }
    if (startUp.packClips != 0)
        std::cout << "clips: voice pack, " << startUp.packClips << " clips\n";
    else
        std::cout << "clips: loose files in " << startUp.clipFolder << *startUp.format << "/\n";
    std::cout << "format: " << *startUp.format << "\n";
    reportSettings();
}

// Prints a script error and returns nothing, which makes main end with exit code 1. Other
// exceptions are not caught here.
std::optional<game::Scenario> parseScenario(const std::string& source, const std::string& name) {
    try {
        return game::parseScenario(source, name);
    } catch (const game::ScenarioError& error) {
        std::cout << "parlando-host: " << error.what() << "\n";
        return std::nullopt;
    }
}

std::optional<game::Scenario> readScenario(const fs::path& path) {
    // Binary mode passes the bytes on unchanged; the parser removes carriage returns itself.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cout << "parlando-host: cannot read the scenario " << path.string() << "\n";
        return std::nullopt;
    }
    std::stringstream source;
    source << file.rdbuf();
    // Only the file's name goes along, so messages read "demo.txt:12: ..." without the folder.
    return parseScenario(source.str(), path.filename().string());
}

// The scenario the game itself would load from disc0:/, with where it came from.
std::optional<game::Scenario> loadDiscScenario(const std::string& name, std::string& origin) {
    // Filled by the loader with the reason when it returns nothing.
    std::string why;
    const std::optional<game::DiscScenario> loaded = game::loadScenarioFromDisc(name, why);
    if (!loaded) {
        std::cout << "parlando-host: " << why << "\n";
        return std::nullopt;
    }
    origin = loaded->origin;
    std::cout << "scenario " << name << ".bin from the disc: " << origin << "\n";
    return parseScenario(loaded->source, name + ".bin");
}

#ifdef PARLANDO_VIDEO
using Video = video::RunVideo;

// Gives null when the video cannot be started, after printing why. The caller ends the run then,
// before the plug-in is started.
std::unique_ptr<Video> startVideo(const fs::path& path) {
    try {
        return std::make_unique<Video>(path);
    } catch (const std::exception& error) {
        std::cout << "parlando-host: cannot write the video " << path.string() << ": " << error.what() << "\n";
        return nullptr;
    }
}
#else
// Built without FFmpeg's libavformat and libswresample: no video is ever started.
struct Video {
    // Has the members that Recordings and finishVideo use, so both compile the same way with or
    // without the video libraries.
    void addFrame(uint32_t, const std::vector<standin::CapturedBlock>&) {}
    void finish(const std::vector<standin::CapturedBlock>&) {}
    uint64_t frames() const { return 0; }
};

std::unique_ptr<Video> startVideo(const fs::path&) {
    std::cout << "parlando-host: built without libavformat and libswresample, so --video is not available\n";
    return nullptr;
}
#endif

// Hands over the blocks not yet given to a frame and closes the video. The encoder reports trouble
// by exception, which becomes a message and false here.
bool finishVideo(Video& video, const fs::path& path, const std::vector<standin::CapturedBlock>& rest) {
    try {
        video.finish(rest);
    } catch (const std::exception& error) {
        std::cout << "parlando-host: cannot write the video " << path.string() << ": " << error.what() << "\n";
        return false;
    }
    std::cout << "video written to " << path.string() << ": " << video.frames() << " frames\n";
    return true;
}

// Where the channel's blocks go as the run plays, each recording only when asked for. The
// channel keeps its blocks only for them, and they take them frame by frame.
struct Recordings {
    // Null means that this recording was not asked for. The pointers are borrowed: main owns both
    // objects and keeps them until the run is over.
    standin::CapturedWavFile* wav = nullptr;
    Video* video = nullptr;

    void afterFrame(uint32_t frameBuffer) const {
        if (wav == nullptr && video == nullptr) return;
        // The blocks are taken once and the same list is given to both recordings. Separate calls
        // would share the blocks out between them instead of giving each the full sound.
        const std::vector<standin::CapturedBlock> ended = standin::takeEndedBlocks();
        if (wav != nullptr)
            for (const standin::CapturedBlock& block : ended) wav->add(block);
        if (video != nullptr) video->addFrame(frameBuffer, ended);
    }
};

// The trace goes to a temporary file first, so that a failed run leaves none behind.
// The strip's changes go into the trace; each picture is whole once its name appears.
void watchTheScreen(game::DialogGame& dialogGame, game::Trace& trace, host::FrameSnapshots& snapshots,
                    uint32_t& saved, const Recordings& recordings, host::ProgressLine& progress) {
    // The callback keeps references to everything passed in, so all of it has to live as long as
    // dialogGame may present frames. In playInGame these are locals or arguments of the same call.
    dialogGame.onFramePresented = [&](uint32_t tick, uint32_t frameBuffer) {
        standin::takeDmaTransfers();  // the stand-in keeps every copy for tests; a run forgets them
        const host::FrameOutcome outcome = snapshots.afterFrame(tick, frameBuffer);
        // Counts pictures saved for a requested tick too. Those cause no trace event unless the
        // strip changed in the same frame, because of the return further down.
        if (!outcome.saved.empty()) ++saved;
        recordings.afterFrame(frameBuffer);
        progress.show(dialogGame.frame(), dialogGame.pagesLeft(), dialogGame.voiceRequests());
        if (!outcome.stripChanged) return;
        const int64_t width = outcome.stripWidth;
        // The event gets its "png" field only when a picture was really saved, so a run without
        // --frames still traces the strip's changes.
        if (outcome.saved.empty())
            trace.write("strip", {{"shown", int64_t(outcome.stripShown)}, {"width", width}});
        else
            trace.write("strip", {{"shown", int64_t(outcome.stripShown)}, {"width", width},
                                  {"png", outcome.saved.filename().string()}});
    };
}

bool playInGame(const game::GameModule& module, const game::Scenario& scenario, const std::string& origin,
                const fs::path& tracePath, const host::SnapshotPlan& frames, const Recordings& recordings,
                host::ProgressLine& progress) {
    // The suffix is added to the whole name, so run.jsonl is written as run.jsonl.part in the same
    // folder. That keeps the final rename within one file system.
    const fs::path partial = tracePath.empty() ? fs::path() : fs::path(tracePath.string() + ".part");
    std::ofstream traceFile;
    if (!partial.empty()) {
        traceFile.open(partial, std::ios::binary | std::ios::trunc);
        if (!traceFile) {
            std::cout << "parlando-host: cannot write the trace " << tracePath.string() << "\n";
            return false;
        }
    }
    // Without a trace path the stream is null and each write returns at once, so the code below
    // need not ask whether a trace is wanted.
    game::Trace trace(partial.empty() ? nullptr : &traceFile);
    game::DialogGame dialogGame(module, trace);
    host::FrameSnapshots snapshots(frames);
    uint32_t framesSaved = 0;
    watchTheScreen(dialogGame, trace, snapshots, framesSaved, recordings, progress);
    // Painting is needed only when someone looks at the picture: the snapshots or the video.
    dialogGame.setPaintsFrames(!frames.folder.empty() || recordings.video != nullptr);
    if (!origin.empty()) trace.write("scenario", {{"name", scenario.name}, {"origin", origin}});
    try {
        // Inside the try block, so that a folder that cannot be created ends the run in the same
        // way as a failed step, with the partial trace removed.
        if (!frames.folder.empty()) fs::create_directories(frames.folder);
        game::playScenario(scenario, dialogGame);
        // The progress line has to go before anything else is printed, on success and on failure
        // alike, or the messages would mix with it on a terminal.
        progress.clear();
    } catch (const std::exception& error) {
        progress.clear();
        std::cout << "parlando-host: " << error.what() << "\n";
        // Closed before it is removed, since some systems do not delete an open file.
        traceFile.close();
        if (!partial.empty()) fs::remove(partial);
        return false;
    }
    std::cout << "scenario: " << scenario.steps.size() << " steps in " << dialogGame.frame() << " frames; "
              << dialogGame.voiceRequests() << " voice requests, " << dialogGame.pagesLeft() << " page switches, "
              << dialogGame.automaticPresses() << " of them automatic\n";
    if (!frames.folder.empty())
        std::cout << framesSaved << " screens saved in " << frames.folder.string() << "\n";
    if (partial.empty()) return true;
    traceFile.close();
    // Checked after close(), because buffered output may fail only when it is flushed, for example
    // on a full disk.
    if (!traceFile) {
        fs::remove(partial);
        std::cout << "parlando-host: cannot write the trace " << tracePath.string() << "\n";
        return false;
    }
    // The last step, so the final name appears only once the trace is complete. An earlier trace
    // of that name stays as it was if the run fails.
    fs::rename(partial, tracePath);
    std::cout << "trace written to " << tracePath.string() << "\n";
    return true;
}

bool finishHeardAudio(standin::CapturedWavFile& wav, const fs::path& path,
                      const std::vector<standin::CapturedBlock>& rest) {
    if (path.empty()) return true;
    // These blocks were still left when the run ended; they have to go in before finish()
    // completes the file.
    for (const standin::CapturedBlock& block : rest) wav.add(block);
    if (!wav.finish()) {
        std::cout << "parlando-host: cannot write the audio " << path.string() << "\n";
        return false;
    }
    std::cout << "heard audio written to " << path.string() << "\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Exit code 2 stands for a wrong command line, 1 for a run that failed and 0 for success.
    if (!parseOptions(argc, argv, options)) {
        std::cerr << Usage;
        return 2;
    }
    std::optional<game::Scenario> scenario;
    // A script file is parsed before the firmware is set up, so a mistake in it shows without
    // starting the plug-in. A scenario from the disc has to wait until the disc is mounted.
    if (!options.scenario.empty() && !(scenario = readScenario(options.scenario))) return 1;
    // Comes before the clock mode, decode rates and mounts, so that the reset does not come after
    // the settings made for this run.
    standin::resetFirmware();
    if (options.wallClock) standin::setClockMode(standin::ClockMode::WallClock);
    for (const auto& [format, rate] : options.decodeRates) standin::setDecodeRate(format, rate);
    standin::mountFolder("ms0", options.memoryStick.string(), false);
    // mountDisc answers with the reason for a failure; an empty text means that it worked.
    if (const std::string why = standin::mountDisc("disc0", options.disc.string()); !why.empty()) {
        std::cout << "parlando-host: cannot serve " << options.disc.string() << " as disc0:/: " << why << "\n";
        return 1;
    }
    std::string origin;
    if (!options.discScenario.empty() && !(scenario = loadDiscScenario(options.discScenario, origin))) return 1;
    const std::optional<game::Title> title = titleOnDisc();
    // An unknown disc is refused only when there is a scenario to play. Without one the run goes
    // on with the layout for Zero, which still shows how the plug-in starts up.
    if (scenario && !title) {
        std::cout << "parlando-host: the disc holds neither zero nor ao, so there is no game to play the scenario in\n";
        return 1;
    }
    const game::GameModule module = game::layOutGameModule(title.value_or(game::Title::Zero), options.gameBase);
    if (!game::loadGame(module)) {
        std::cout << "parlando-host: the game's main module does not fit at 0x" << std::hex << options.gameBase << "\n";
        return 1;
    }
    std::unique_ptr<Video> video;
    if (!options.video.empty() && !(video = startVideo(options.video))) return 1;
    // The encoder's threads would crowd the one core the plug-in's and the game's threads keep to.
    if (video) standin::keepGuestThreadsOnOneCore(false);
    standin::CapturedWavFile wav;
    // Opened before the plug-in starts, so a path that cannot be written ends the run early
    // instead of after the whole scenario.
    if (!options.wav.empty() && !wav.open(options.wav.string())) {
        std::cout << "parlando-host: cannot write the audio " << options.wav.string() << "\n";
        return 1;
    }
    const Recordings recordings{options.wav.empty() ? nullptr : &wav, video.get()};
    // Has to be switched on before the plug-in starts, so that the blocks are kept from its first
    // sound on. Without a recording nobody would collect them.
    if (recordings.wav != nullptr || recordings.video != nullptr) standin::keepCapturedBlocks();
    // Progress goes to the error stream and the results to standard output, so redirected results
    // stay free of it.
    host::ProgressLine progress(std::cerr, isatty(STDERR_FILENO) == 1);
    StartUpWatch startUp;
    {
        // The block ends the subscription as soon as the start-up call returns, so startUp no
        // longer changes while it is being reported.
        const parlando::sys::Subscription watching(startUp);
        standin::startPluginModule(module_start, standin::PluginStart::GameUid, game::GameModuleUid, "");
    }
    reportStartUp(startUp);
    // Taken after the start-up, so a settings file that the plug-in creates there does not count
    // as a change made in the game.
    const std::optional<std::string> settingsAtStart = settingsOnStick();
    const bool played =
        !scenario || playInGame(module, *scenario, origin, options.trace, options.frames, recordings, progress);
    // Compares the first 4096 bytes, as settingsOnStick() reads no further. If the file has gone
    // since, an empty text is printed.
    if (const std::optional<std::string> settings = settingsOnStick(); settings != settingsAtStart)
        std::cout << "settings changed in the game:\n" << settings.value_or("");
    // The plug-in is stopped before the remaining blocks are taken, so that sound played up to the
    // stop is among them.
    module_stop(0, nullptr);
    const std::vector<standin::CapturedBlock> rest = standin::takeCapturedBlocks();
    // After a failed scenario the video is not finished. Recorded is then true, but the exit code
    // is still 1 because of played.
    const bool recorded = !played || !video || finishVideo(*video, options.video, rest);
    // The conditions are tested from left to right, so the WAV file is finished only after the
    // scenario and the video have both succeeded.
    return played && recorded && finishHeardAudio(wav, options.wav, rest) ? 0 : 1;
}
