// parlando-host: runs the plug-in inside the desktop stand-ins of the firmware and the game.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "core/game_context.h"
#include "core/module.h"
#include "core/settings.h"
#include "example_media.h"
#include "playback/voice_pack.h"
#include "stand_in.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* Usage =
    "usage: parlando-host [options]\n"
    "  --example DIR   write the built-in example memory stick and disc under DIR and use them\n"
    "  --ms DIR        host folder served as ms0:/ (the memory stick)\n"
    "  --disc DIR      host folder served as disc0:/ (read-only)\n"
    "  --base ADDR     load address of the game's main module (default 0x08804000)\n"
    "  --help          this text\n";

struct Options {
    fs::path memoryStick;
    fs::path disc;
    uint32_t gameBase = 0x08804000;
};

constexpr int32_t GameModuleUid = 0x4A1;
constexpr uint32_t GameModuleSize = 0x300000;

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help") {
            std::cout << Usage;
            std::exit(0);
        }
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (option == "--example") {
            const host::ExampleMedia media = host::writeExampleMedia(value);
            options.memoryStick = media.memoryStick;
            options.disc = media.disc;
        } else if (option == "--ms") {
            options.memoryStick = value;
        } else if (option == "--disc") {
            options.disc = value;
        } else if (option == "--base") {
            options.gameBase = uint32_t(std::stoul(value, nullptr, 0));
        } else {
            return false;
        }
    }
    return !options.memoryStick.empty() && !options.disc.empty();
}

void loadGameModule(uint32_t base) {
    sceKernelAllocPartitionMemory(2, "game", 2, GameModuleSize, reinterpret_cast<void*>(uintptr_t(base)));
    standin::registerModule(GameModuleUid, base, GameModuleSize);
}

const char* gameName(parlando::Game game) {
    switch (game) {
        case parlando::Game::Zero: return "zero";
        case parlando::Game::Ao: return "ao";
        default: return "none (idle)";
    }
}

void reportStartUp(const Options& options) {
    using namespace parlando;
    std::cout << "game: " << gameName(gameContext.game) << "\n";
    if (gameContext.formatInit == nullptr) {
        std::cout << "clips: none found; the plug-in stays idle\n";
        return;
    }
    if (packMode(voicePack))
        std::cout << "clips: voice pack, " << voicePack.loadedEntryCount << " clips\n";
    else
        std::cout << "clips: loose files in " << gameContext.clipFolder << gameContext.format << "/\n";
    std::cout << "format: " << gameContext.format << "\n";
    const fs::path written = options.memoryStick / "PSP/parlando/parlando.ini";
    std::ifstream file(written, std::ios::binary);
    if (!file) return;
    std::stringstream text;
    text << file.rdbuf();
    std::cout << "settings written to " << written.string() << ":\n" << text.str();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::cerr << Usage;
        return 2;
    }
    standin::resetFirmware();
    standin::mountFolder("ms0", options.memoryStick.string(), false);
    standin::mountFolder("disc0", options.disc.string(), true);
    loadGameModule(options.gameBase);
    int32_t uid = GameModuleUid;
    module_start(sizeof uid, &uid);
    reportStartUp(options);
    module_stop(0, nullptr);
    return 0;
}
