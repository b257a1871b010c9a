#include "example_media.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "playback/voice_pack_format.h"

namespace host {
namespace {

namespace fs = std::filesystem;

void putU32(std::string& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(char(value >> (8 * i)));
}

void putU16(std::string& bytes, uint16_t value) {
    bytes.push_back(char(value));
    bytes.push_back(char(value >> 8));
}

// A mono 22050 Hz clip: a tone of `hertz` with a soft start and end.
std::string toneClip(double hertz, double seconds) {
    const uint32_t rate = 22050;
    const auto frames = uint32_t(seconds * rate);
    std::string clip = "RIFF";
    putU32(clip, 36 + frames * 2);
    clip += "WAVEfmt ";
    putU32(clip, 16);
    putU16(clip, 1);
    putU16(clip, 1);
    putU32(clip, rate);
    putU32(clip, rate * 2);
    putU16(clip, 2);
    putU16(clip, 16);
    clip += "data";
    putU32(clip, frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        const double envelope = std::min(1.0, std::min(i, frames - i) / 2000.0);
        putU16(clip, uint16_t(int16_t(8000 * envelope * std::sin(2 * M_PI * hertz * i / rate))));
    }
    return clip;
}

void writePack(const fs::path& path, const std::vector<std::pair<uint32_t, std::string>>& clips) {
    std::string header;
    putU32(header, uint32_t(clips.size()));
    header.append("wav\0", 4);
    uint32_t offset = parlando::voicePackClipStart(uint32_t(clips.size()));
    std::string data;
    for (const auto& [id, clip] : clips) {
        putU32(header, id);
        putU32(header, offset);
        putU32(header, uint32_t(clip.size()));
        offset += uint32_t(clip.size());
        data += clip;
    }
    std::ofstream(path, std::ios::binary) << header << data;
}

// With the default settings every page advances by itself (AutoPlay 2), the voiced ones once
// their clip has ended too; the message under 0x5E waits for the player. While the last page of
// the first message is typed the player lowers the volume and sets AutoPlay to Voice, each change
// shown on the strip for four seconds and saved at once.
constexpr const char* ExampleScenario = R"(# The built-in example: a dialog of voiced and unvoiced pages.
# The banner shows from tick 10 to 120.
ticks 15
message 0x55 "#1001vGood morning. The train leaves at nine.\p"
text "It is a long way to the capital.\p"
text "#1002vThen we had better hurry, hadn't we?\p"
text "#1003vLet's go, and mind the step on the way down to the platform.\p"
wait page 600
wait page 600
wait page 600
# Square held: Down lowers the volume, Right cycles AutoPlay (All to Off, then to Voice, which
# still advances the voiced page).
ticks 2
hold square
press down
ticks 20
press right
ticks 20
press right
ticks 2
release all
wait close 1200
ticks 30
message 0x5E "#1002vThis one waits until you press Circle.\p"
wait text
ticks 90
press circle
wait close
ticks 30
)";

}  // namespace

ExampleMedia writeExampleMedia(const fs::path& folder) {
    ExampleMedia media{folder / "ms0", folder / "disc0", folder / "example.scenario"};
    fs::create_directories(media.memoryStick / "PSP/parlando/zero");
    fs::create_directories(media.disc);
    std::ofstream(media.scenario, std::ios::binary) << ExampleScenario;
    // The controls of the last run changed the settings; every run starts from the defaults.
    fs::remove(media.memoryStick / "PSP/parlando/parlando.ini");
    std::ofstream(media.disc / "UMD_DATA.BIN", std::ios::binary) << "NPJH-50311|0000000000000000|0001|G";
    writePack(media.memoryStick / "PSP/parlando/zero/voice.pak",
              {{1001, toneClip(440, 1.5)}, {1002, toneClip(550, 2.0)}, {1003, toneClip(660, 1.0)}});
    return media;
}

}  // namespace host
