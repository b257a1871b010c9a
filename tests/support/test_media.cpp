/*
 * Sets up a simulated firmware with temporary folders mounted as ms0 and disc0, and makes the PCM
 * clips that tests put there. The constructor resets the firmware and the plug-in's globals first,
 * then writes the disc id, mounts the folders and registers the modules, so startPlugin finds them
 * in place. That state belongs to the process and not to the object: constructing a second Machine
 * wipes what the first one set up.
 */
#include "test_media.h"

#include "core/game_context.h"
#include "firmware/stand_in.h"
#include "game/game_module.h"
#include "playback/voice_pack.h"
#include "sys/desktop/hook_entries.h"
#include "sys/firmware.h"
#include "sys/module_info.h"

namespace testing_media {
std::string wavClip(uint16_t channels, uint32_t sampleRate, const std::vector<int16_t>& samples) {
    const auto dataBytes = uint32_t(samples.size() * 2);
    std::string clip = "RIFF";
    // The RIFF size leaves out its own first eight bytes: 36 more header bytes plus the samples.
    // Three samples give dataBytes 6 and a size of 42, in a clip of 50 bytes.
    appendLe32(clip, 36 + dataBytes);
    clip += "WAVEfmt ";
    appendLe32(clip, 16);
    appendLe16(clip, 1);
    appendLe16(clip, channels);
    appendLe32(clip, sampleRate);
    appendLe32(clip, sampleRate * 2 * channels);
    appendLe16(clip, uint16_t(2 * channels));
    appendLe16(clip, 16);
    clip += "data";
    appendLe32(clip, dataBytes);
    for (int16_t sample : samples) appendLe16(clip, uint16_t(sample));
    return clip;
}

std::vector<int16_t> rampSamples(uint32_t count, int16_t start, int16_t step) {
    std::vector<int16_t> samples(count);
    int16_t value = start;
    for (int16_t& sample : samples) {
        sample = value;
        // The sum is made in int and then narrowed, so a long ramp wraps round: 32767 + 7 becomes
        // -32762.
        value = int16_t(value + step);
    }
    return samples;
}

Machine::Machine(const char* discId, uint32_t gameBase, bool gameLoaded) : discId_(discId), gameBase_(gameBase) {
    standin::resetFirmware();
    // A freshly loaded module: start-up's records are zero.
    parlando::gameContext = {};
    parlando::voicePack = {};
    fs::create_directories(memoryStick() / "PSP/parlando");
    writeFile(disc() / "UMD_DATA.BIN", discId);
    standin::mountFolder("ms0", memoryStick().string(), false);
    standin::mountFolder("disc0", disc().string(), true);
    standin::registerModule(PluginModuleUid, parlando::sys::PluginCodeBase, parlando::sys::PluginCodeSize, "parlando");
    if (gameLoaded) loadGame();
}

void Machine::loadGame() {
    // The game's module lies where the loader put it, so no block of the plug-in's lands on it.
    sceKernelAllocPartitionMemory(2, GameBlockName, 2, GameModuleBytes, reinterpret_cast<void*>(uintptr_t(gameBase_)));
    const game::Title title = game::titleOfDisc(discId_).value_or(game::Title::Zero);
    game::writeGameModule(game::layOutGameModule(title, gameBase_));
    standin::registerModule(GameModuleUid, gameBase_, GameModuleBytes);
}

std::vector<standin::MemoryBlock> pluginBlocks() {
    std::vector<standin::MemoryBlock> blocks = standin::memoryBlocks();
    std::erase_if(blocks, [](const standin::MemoryBlock& block) { return block.name == GameBlockName; });
    return blocks;
}

std::string readDeviceFile(const char* path) {
    const SceUID fd = sceIoOpen(path, 1, 0777);
    if (fd < 0) return "<" + std::to_string(fd) + ">";
    std::string bytes;
    char chunk[1000];
    for (int got; (got = sceIoRead(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, size_t(got));
    sceIoClose(fd);
    return bytes;
}

Machine::~Machine() {
    // The plug-in stops while the firmware still holds its state; the temporary folder also still
    // exists, since members are destroyed after this body.
    module_stop(0, nullptr);
    standin::resetFirmware();
}

int Machine::startPlugin() {
    return standin::startPluginModule(module_start, standin::PluginStart::GameUid, GameModuleUid, "");
}

}  // namespace testing_media
