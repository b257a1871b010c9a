// Packs built by cliphoard, read back through the plug-in's own pack reader on the
// firmware stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "cliphoard_run.h"
#include "firmware/stand_in.h"
#include "playback/voice_pack.h"
#include "test_media.h"

namespace cliphoard_test {
namespace {

// Has to name the same file that install() writes, here as the plug-in sees it on the memory
// stick.
const char* const GamePackPath = "ms0:/PSP/parlando/zero/voice.pak";

class CliphoardPluginReader : public testing::Test {
protected:
    // The body runs before the members are destroyed, so the pack is closed while the machine it
    // was opened on still exists. It also runs on a reader whose opening was refused.
    ~CliphoardPluginReader() override { parlando::closeVoicePack(&reader); }

    // Installs a pack the way a user does: copied into the game's folder as "voice.pak".
    void install(const fs::path& pack) {
        const fs::path gameFolder = machine.onStick("PSP/parlando/zero");
        fs::create_directories(gameFolder);
        fs::copy_file(pack, gameFolder / "voice.pak", fs::copy_options::overwrite_existing);
    }

    // Needs the pack to be open in reader. The checks are EXPECT and not ASSERT because a fatal
    // assertion cannot be used in a function that returns a value. An entry of size 0 seeks, reads
    // nothing and gives an empty string.
    std::string readClip(const parlando::VoicePackEntry& entry) {
        std::string bytes(entry.size, '\0');
        EXPECT_EQ(parlando::fileSeek(reader.file, entry.offset, 0), 0);
        EXPECT_EQ(parlando::fileRead(bytes.data(), 1, entry.size, reader.file), entry.size);
        return bytes;
    }

    testing_media::Machine machine;
    ScratchFolder scratch;
    parlando::VoicePackReader reader{};
};

TEST_F(CliphoardPluginReader, FindsEveryClipWithItsExactBytes) {
    // The numbers have wide gaps and reach nine digits. Among the sizes are an empty clip and one
    // of 1048581 bytes, just over 1 MiB.
    const std::map<uint32_t, size_t> sizes = {
        {1, 44}, {5, 0}, {77, (1 << 20) + 5}, {1234, 3000}, {999999999, 9}};
    for (const auto& [id, size] : sizes) {
        writeFile(scratch.clips() / ("v" + std::to_string(id) + ".ogg"), clipBytes(id, size));
    }
    ASSERT_EQ(runCliphoard(scratch.work(), {scratch.clips().string()}).status, 0);
    install(scratch.work() / "ogg.pak");

    ASSERT_TRUE(parlando::openVoicePack(&reader, GamePackPath));
    EXPECT_EQ(reader.loadedEntryCount, sizes.size());
    // Four bytes are compared, so the zero after "ogg" has to be there too.
    EXPECT_EQ(std::memcmp(reader.formatTag, "ogg", 4), 0);
    for (const auto& [id, size] : sizes) {
        SCOPED_TRACE(id);
        const parlando::VoicePackEntry* entry = parlando::findVoiceEntry(&reader, id);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->voiceId, id);
        EXPECT_EQ(readClip(*entry), clipBytes(id, size));
    }
    // One number falls between 1 and 5, one between 77 and 1234, and one lies past the last entry,
    // where a search that returned the nearest entry would show.
    for (uint32_t absent : {2u, 1000u, 1000000000u}) {
        EXPECT_EQ(parlando::findVoiceEntry(&reader, absent), nullptr) << absent;
    }
}

TEST_F(CliphoardPluginReader, PackLeftByAFailedRunIsRefused) {
    writeFile(scratch.clips() / "v1.at3", clipBytes(1, 500));
    writeFile(scratch.clips() / "v2.at3", clipBytes(2, 500));
    struct Case {
        const char* name;
        void (*spoilSecondClip)(const fs::path& clip);
        FileAccess access;
    };
    // With two clips the header takes 8 + 2 * 12 = 32 bytes, so the second clip would start at 32
    // + 500 = 532. A size of 0xFFFFFFFF from there passes the 4 GiB bound, though the size alone
    // still fits 32 bits.
    const Case cases[] = {
        {"clip cannot be opened", [](const fs::path& clip) { fs::permissions(clip, fs::perms::none); },
         FileAccess::Restricted},
        {"clip too large", [](const fs::path& clip) { fs::resize_file(clip, 0xFFFFFFFFull); },
         FileAccess::Normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoilSecondClip(scratch.clips() / "v2.at3");
        ASSERT_EQ(runCliphoard(scratch.work(), {scratch.clips().string()}, c.access).status, 255);
        // The first clip was copied, so the pack file is there.
        ASSERT_TRUE(fs::exists(scratch.work() / "at3.pak"));
        install(scratch.work() / "at3.pak");
        EXPECT_FALSE(parlando::openVoicePack(&reader, GamePackPath));
        // Being refused is not enough: the reader must also have closed the file it looked into.
        EXPECT_EQ(standin::openFileCount(), 0);
        // The cases share one scratch folder, so the next one needs access to v2.at3 again before
        // it can resize it.
        fs::permissions(scratch.clips() / "v2.at3", fs::perms::owner_all);
    }
}

}  // namespace
}  // namespace cliphoard_test
