// Requests whose clip cannot be played, and the clip file name as the request gives it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine_rig.h"
#include "game/dialog_state.h"

using namespace engine_rig;
using parlando::dialogState;

namespace {

// There is no leading slash because the path is joined to the stick's folder with the filesystem
// slash operator, where an absolute path would replace the folder. Requests put "ms0:/" in front
// of it.
constexpr const char* Folder = "PSP/parlando/zero/wav/";

struct UnplayableCase {
    const char* name;
    // Takes the base class because Unplayable is declared after this struct. The cases cast down
    // to Unplayable, which holds since the test that runs them derives from it.
    std::function<void(EngineRig&)> request;
};

// The rig's request methods are protected, and the lambdas in the case list stand outside the
// class, so these public wrappers let them in.
class Unplayable : public EngineRig, public testing::WithParamInterface<UnplayableCase> {
public:
    void requestPackedClip(uint32_t id) { requestPacked(id); }
    void requestFile(const std::string& name) { requestLoose(std::string("ms0:/") + Folder + name); }
};

TEST_P(Unplayable, PlaysNothingAndTheLineGoesOnAsAnUnvoicedOne) {
    std::string header = wavClip(2, 44100, stereoFrames(3000));
    std::string badMagic = header;
    // Byte 8 begins the "WAVE" tag of a RIFF header. The rest of the clip stays valid, so the tag
    // alone makes it unplayable.
    badMagic[8] = 'X';
    std::string rateZero = header;
    // Bytes 24 to 27 hold the sample rate in this header layout.
    for (int i = 24; i < 28; ++i) rateZero[size_t(i)] = 0;
    // Id 15 is missing between 10 and 20, so its lookup fails inside the range of ids rather than
    // past an end.
    usePack({{10, header}, {20, header}, {30, rateZero}});
    writeStickFile(std::string(Folder) + "bad.wav", badMagic);
    writeStickFile(std::string(Folder) + "zero.wav", rateZero);
    ASSERT_TRUE(parlando::startPlayback());
    dialogState.dialogKind.set(0x5D);
    // The counter stands at 2 when the request is made, so a start tick taken from it could not be
    // mistaken for the expected 0.
    runTicks(2);
    GetParam().request(*this);
    runTicks(20);
    EXPECT_TRUE(standin::capturedBlocks().empty());
    // A request raises voiceActive to 1, so 0 here shows that the failed opening took it back.
    EXPECT_EQ(dialogState.voiceActive.get(), 0u);
    EXPECT_EQ(dialogState.voiceStartTick.get(), 0u);
    EXPECT_EQ(dialogState.voiceDeadline.get(), 0u);
    EXPECT_EQ(standin::openFileCount(), 1) << "only the pack stays open";
    EXPECT_FALSE(standin::audioChannel().reserved);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, Unplayable,
    testing::Values(
        UnplayableCase{"IdNotInPack", [](EngineRig& rig) { static_cast<Unplayable&>(rig).requestPackedClip(15); }},
        UnplayableCase{"RateZeroInPack", [](EngineRig& rig) { static_cast<Unplayable&>(rig).requestPackedClip(30); }},
        UnplayableCase{"MissingFile", [](EngineRig& rig) { static_cast<Unplayable&>(rig).requestFile("none.wav"); }},
        UnplayableCase{"BadHeader", [](EngineRig& rig) { static_cast<Unplayable&>(rig).requestFile("bad.wav"); }},
        UnplayableCase{"RateZeroFile", [](EngineRig& rig) { static_cast<Unplayable&>(rig).requestFile("zero.wav"); }},
        UnplayableCase{"SeekFails",
                       [](EngineRig& rig) {
                           // Set up after the pack has been opened and just before the request.
                           // Clip 20 is itself playable, so the failing seek is what stops it.
                           standin::failCall(standin::FaultCall::IoLseek);
                           static_cast<Unplayable&>(rig).requestPackedClip(20);
                       }}),
    [](const testing::TestParamInfo<UnplayableCase>& info) { return info.param.name; });

TEST_F(EngineRig, AFileNameIsKeptToSixtyThreeCharacters) {
    const std::string folder = std::string("ms0:/") + Folder;
    // The folder with its "ms0:/" takes 27 characters and ".wav" takes 4, which leaves 32 letters
    // to reach 63.
    const std::string name63 = folder + std::string(63 - folder.size() - 4, 'a') + ".wav";
    ASSERT_EQ(name63.size(), 63u);
    const std::vector<int16_t> clip = stereoFrames(2000);
    writeStickFile(name63.substr(5), wavClip(2, 44100, clip));
    ASSERT_TRUE(parlando::startPlayback());
    // Requests of 63, 64 and 83 characters must all reach the one file on the stick. A longer name
    // that was not cut would find no file.
    for (const std::string& requested : {name63, name63 + "x", name63 + "-and-more-characters"}) {
        requestLoose(requested);
        runTicks(30);
        const std::vector<int16_t> all = heard();
        // 2000 frames fill one half, which is 15 blocks, and two silent blocks follow. The last 17
        // blocks therefore begin with the first frame of the latest request, whatever was heard
        // before it.
        EXPECT_TRUE(std::equal(clip.begin(), clip.end(), all.end() - std::ptrdiff_t(17 * 2 * BlockFrames)))
            << requested.size() << " characters";
    }
    EXPECT_EQ(standin::capturedBlocks().size(), 3u * 17);
}

}  // namespace
