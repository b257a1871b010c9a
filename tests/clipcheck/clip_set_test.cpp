// Packs, game folders and folders of clips as the handheld and cliphoard take them.
#include <gtest/gtest.h>

#include "clip_crafting.h"
#include "clip_sets.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using clipcheck::ClipSet;

using testing_media::packBytes;

// Overwrites four bytes in place, low byte first. The string must already reach at + 4, since
// operator[] does not grow it.
void putU32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (8 * i));
}

// For inputs that must give a set, even one whose pack is refused: such a refusal shows up in the
// findings, not as an error. When no set comes back, the failure is recorded with its error text
// and an empty set is returned.
ClipSet checked(const fs::path& input) {
    std::string error;
    std::optional<ClipSet> set = clipcheck::checkClipSet(input, [](size_t, size_t) {}, error);
    EXPECT_TRUE(set) << error;
    return set ? *set : ClipSet{};
}

// Gives "label:reason" in the set's order. Nothing behind the colon means no reason to refuse, so
// "id 5:" is a clip that plays.
std::vector<std::string> reasons(const ClipSet& set) {
    std::vector<std::string> all;
    for (const clipcheck::ClipResult& clip : set.clips) all.push_back(clip.label + ":" + clip.verdict.reason);
    return all;
}

std::vector<std::string> findingReasons(const ClipSet& set) {
    std::vector<std::string> all;
    for (const clipcheck::InputFinding& finding : set.findings) all.push_back(finding.subject + ":" + finding.reason);
    return all;
}

// GoogleTest makes a new fixture object for each test, so no test sees another's files. Names
// given to put may contain folders, as in "game/wav/v7.wav", and writeFile is relied on to create
// them.
class ClipSets : public testing::Test {
protected:
    testing_media::TempFolder folder;
    fs::path put(const std::string& name, const std::string& bytes) {
        testing_media::writeFile(folder.path() / name, bytes);
        return folder.path() / name;
    }
};

// Ids must rise through the index. The second 7 repeats an id and 3 comes after 7, so neither is
// found, yet each still gets a result in its place, with a message that tells the two cases apart.
TEST_F(ClipSets, PackEntriesTheLookupNeverReachesAreNotPlayed) {
    const std::string clip = clipcraft::wav({});
    const ClipSet set = checked(put("wav.pak", packBytes("wav", {{5, clip}, {7, clip}, {7, clip}, {3, clip}, {0, clip}})));
    EXPECT_EQ(set.format, "wav");
    EXPECT_EQ(reasons(set),
              (std::vector<std::string>{"id 5:", "id 7:", "id 7:unreachable", "id 3:unreachable", "id 0:unreachable"}));
    EXPECT_NE(set.clips[2].verdict.message.find("same id"), std::string::npos);
    EXPECT_NE(set.clips[3].verdict.message.find("out of order"), std::string::npos);
}

TEST_F(ClipSets, PackEntryPastThePacksEndAndAnIndexCutShort) {
    std::string bytes = packBytes("wav", {{1, clipcraft::wav({})}, {2, clipcraft::wav({})}});
    // The header takes 8 bytes (count, then tag) and each index entry 12, starting with its id.
    // The second entry begins at 20, so its offset field is at 24.
    putU32(bytes, 24, 0x7FFFFFF0);  // the second entry's offset
    const ClipSet past = checked(put("past.pak", bytes));
    EXPECT_EQ(reasons(past), (std::vector<std::string>{"id 1:", "id 2:header-cut"}));
    EXPECT_NE(past.clips[1].verdict.message.find("past the pack's end"), std::string::npos);

    // Keeps the header, the first entry and 5 bytes of the second, while the count still says 2.
    // The whole entry is still judged, and its empty clip is too short; the cut one becomes a
    // finding on the pack, not a clip.
    const ClipSet cut = checked(put("cut.pak", packBytes("wav", {{1, ""}, {2, ""}}).substr(0, 8 + 12 + 5)));
    EXPECT_EQ(findingReasons(cut), (std::vector<std::string>{"cut.pak:index-cut"}));
    EXPECT_EQ(reasons(cut), (std::vector<std::string>{"id 1:too-short"}));
}

TEST_F(ClipSets, PacksTheHandheldDoesNotTake) {
    std::string zeroCount = packBytes("wav", {{1, clipcraft::wav({})}});
    putU32(zeroCount, 0, 0);
    std::string tooMany = zeroCount;
    // The index still holds one entry, so the count alone is out of step with the file.
    putU32(tooMany, 0, 50001);
    const std::vector<std::pair<std::string, std::string>> packs = {
        {"count_0.pak", zeroCount},
        {"count_50001.pak", tooMany},
        {"three_bytes.pak", "\x01\x00\x00"},
        {"capital_tag.pak", packBytes("WAV", {{1, clipcraft::wav({})}})},
        {"four_letter_tag.pak", packBytes("wavs", {{1, clipcraft::wav({})}})},
    };
    // A refused pack yields exactly one failing finding and no clips. The size is asserted first
    // because findings[0] is read next.
    for (const auto& [name, bytes] : packs) {
        const ClipSet set = checked(put(name, bytes));
        EXPECT_TRUE(set.clips.empty()) << name;
        ASSERT_EQ(set.findings.size(), 1u) << name;
        EXPECT_EQ(set.findings[0].reason, "pack-refused") << name;
        EXPECT_TRUE(set.findings[0].fails);
    }
}

// The folder name matches in any case here: "OGG" is reported as format "ogg". The key keeps its
// leading zeros, unlike in a folder for cliphoard, where v012 has the key 12. The text file leaves
// no trace, while the unused wav folder gets a finding.
TEST_F(ClipSets, GameFolderPlaysTheFirstFormatFolderAndKeysAreTheDigitsAsWritten) {
    put("game/OGG/v00042.ogg", clipcraft::oggFixture("mono_22050"));
    put("game/OGG/notes.txt", "not a clip");
    put("game/wav/v7.wav", clipcraft::wav({}));
    const ClipSet set = checked(folder.path() / "game");
    EXPECT_EQ(set.kind, clipcheck::ClipSetKind::Loose);
    EXPECT_EQ(set.format, "ogg");
    ASSERT_EQ(set.clips.size(), 1u);
    EXPECT_EQ(set.clips[0].key, "00042");
    EXPECT_TRUE(set.clips[0].verdict.playable) << set.clips[0].verdict.message;
    EXPECT_EQ(findingReasons(set), (std::vector<std::string>{"wav/:folder-not-played"}));
}

// The pack wins over the ogg folder beside it, whose clip must not appear among the results.
TEST_F(ClipSets, GameFolderWithAUsablePackPlaysThePack) {
    put("game/voice.pak", packBytes("wav", {{42, clipcraft::wav({})}}));
    put("game/ogg/v1.ogg", clipcraft::oggFixture("mono_22050"));
    const ClipSet set = checked(folder.path() / "game");
    EXPECT_EQ(set.kind, clipcheck::ClipSetKind::Pack);
    EXPECT_EQ(reasons(set), (std::vector<std::string>{"id 42:"}));
}

// Ids are numbers here, so v012 and v12 are both 12 and the set keeps one of them. V13 with its
// capital is not taken as a clip and gets no finding. Results are grouped by format in the order
// of "ogg,wav", which puts 14 before 12. Mixed formats are reported without failing the set.
TEST_F(ClipSets, FolderOfClipsIsTakenAsCliphoardTakesIt) {
    put("clips/v012.wav", clipcraft::wav({}));
    put("clips/v12.wav", clipcraft::wav({}));
    put("clips/V13.wav", clipcraft::wav({}));
    put("clips/v14.ogg", clipcraft::oggFixture("mono_22050"));
    const ClipSet set = checked(folder.path() / "clips");
    EXPECT_EQ(set.kind, clipcheck::ClipSetKind::Folder);
    EXPECT_EQ(set.format, "ogg,wav");
    ASSERT_EQ(set.clips.size(), 2u);
    EXPECT_EQ(set.clips[0].key, "14");
    EXPECT_EQ(set.clips[1].key, "12");
    std::vector<std::string> found = findingReasons(set);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NE(set.findings[0].message.find("Duplicate voice id: 12,"), std::string::npos);
    EXPECT_EQ(set.findings[1].reason, "formats");
    EXPECT_FALSE(set.findings[1].fails);
}

// Neither path gives a set, and the reason comes back through `error`. Opening a FIFO for reading
// blocks until something writes to it, so a check that opened this one before looking at its type
// would hang the test.
TEST_F(ClipSets, PathsThatAreNeitherPackNorFolderAreBadArguments) {
    std::string error;
    EXPECT_FALSE(clipcheck::checkClipSet(folder.path() / "missing", [](size_t, size_t) {}, error));
    EXPECT_NE(error.find("no such file or folder"), std::string::npos);
    const fs::path fifo = folder.path() / "fifo";
    ASSERT_EQ(testing_media::runCommand("mkfifo " + testing_media::shellQuoted(fifo.string())).status, 0);
    EXPECT_FALSE(clipcheck::checkClipSet(fifo, [](size_t, size_t) {}, error));
    EXPECT_NE(error.find("neither a voice pack nor a folder"), std::string::npos);
}

// The FIFO has a valid clip name, so the name alone cannot rule it out. It must be skipped by its
// file type, and it gets no result.
TEST_F(ClipSets, FifoAmongLooseClipsIsNotOpened) {
    put("game/wav/v1.wav", clipcraft::wav({}));
    ASSERT_EQ(testing_media::runCommand("mkfifo " + testing_media::shellQuoted((folder.path() / "game/wav/v2.wav").string())).status, 0);
    const ClipSet set = checked(folder.path() / "game");
    EXPECT_EQ(reasons(set), (std::vector<std::string>{"v1.wav:"}));
}

}  // namespace
