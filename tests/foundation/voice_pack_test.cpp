/*
 * Checks opening a voice pack, searching its index and closing it again. A pack begins with an
 * 8-byte header of entry count and format tag, followed by 12-byte entries in ascending order of
 * id; openVoicePack loads those entries into one memory block and findVoiceEntry searches them.
 * The helpers build such bytes by hand, so a test can cut them short or give a false count. After
 * a refusal, and after closing, no file and no block may remain.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "firmware/stand_in.h"
#include "playback/voice_pack.h"
#include "test_media.h"

using namespace parlando;
using testing_media::Machine;
using testing_media::writeFile;

namespace {

const char* const PackPath = "ms0:/PSP/parlando/zero/voice.pak";

// The string starts out as zeros, so a three-letter tag such as "wav" fills its four bytes with a
// closing zero; a longer one is cut to four.
std::string header(uint32_t count, const char* tag) {
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &count, 4);
    std::memcpy(bytes.data() + 4, tag, std::min<size_t>(4, std::strlen(tag)));
    return bytes;
}

// Offsets begin where voicePackClipStart puts the first clip and grow by the made-up size of 100.
// The clips themselves are not written, so such a pack serves for the index but not for playback.
// The ids are taken in the order given, and the caller has to sort them.
std::string entries(const std::vector<uint32_t>& ids) {
    std::string bytes;
    uint32_t offset = voicePackClipStart(uint32_t(ids.size()));
    for (uint32_t id : ids) {
        const VoicePackEntry entry{id, offset, 100};
        bytes.append(reinterpret_cast<const char*>(&entry), sizeof entry);
        offset += 100;
    }
    return bytes;
}

class VoicePack : public testing::Test {
protected:
    // Runs before the members are destroyed, so the file and the block are given back while the
    // simulated machine still exists. The reader may be closed already or never have been opened.
    ~VoicePack() override { closeVoicePack(&reader); }
    bool open(const std::string& bytes) {
        writeFile(machine.onStick("PSP/parlando/zero/voice.pak"), bytes);
        return openVoicePack(&reader, PackPath);
    }
    Machine machine;
    // Zeroed at the start, which is the state of a reader that holds nothing.
    VoicePackReader reader{};
};

}  // namespace

TEST_F(VoicePack, CountOutsideOneTo50000IsRefusedAndNothingIsHeld) {
    // Both neighbours of the permitted range, and a count whose product with 12 no longer fits 32
    // bits. The count must be refused before a size is computed from it.
    for (uint32_t count : {0u, 50001u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(open(header(count, "wav") + entries({1, 2}))) << count;
        EXPECT_EQ(reader.file, 0);
        EXPECT_EQ(reader.loadedEntryCount, 0u);
        EXPECT_EQ(standin::openFileCount(), 0);
        EXPECT_TRUE(testing_media::pluginBlocks().empty());
    }
}

TEST_F(VoicePack, FullIndexOf50000EntriesLoadsIntoOneNamedBlock) {
    std::vector<uint32_t> ids(MaxVoicePackEntries);
    // Gives the odd numbers from 1 to 99999, so every even id, such as the 50000 looked up below,
    // falls into a gap.
    for (uint32_t i = 0; i < ids.size(); ++i) ids[i] = 2 * i + 1;
    ASSERT_TRUE(open(header(MaxVoicePackEntries, "ogg") + entries(ids)));
    EXPECT_EQ(reader.loadedEntryCount, MaxVoicePackEntries);
    EXPECT_EQ(std::memcmp(reader.formatTag, "ogg", 4), 0);
    const auto blocks = testing_media::pluginBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].name, "VoicePack");
    // 50000 entries of 12 bytes make 600000, plus 4 bytes in front of them for the block's own id.
    // The next check reads that id at index -1, which is where it must be found again to free the
    // block.
    EXPECT_GE(blocks[0].size, 600004u);
    EXPECT_EQ(reinterpret_cast<const int32_t*>(reader.index)[-1], blocks[0].id);
    EXPECT_EQ(findVoiceEntry(&reader, 1)->offset, voicePackClipStart(MaxVoicePackEntries));
    EXPECT_EQ(findVoiceEntry(&reader, 99999)->voiceId, 99999u);
    EXPECT_EQ(findVoiceEntry(&reader, 50000), nullptr);
}

TEST_F(VoicePack, IndexCutShortLoadsTheWholeEntriesPresent) {
    const std::string full = header(5, "wav") + entries({10, 20, 30, 40, 50});
    // Leaves three whole entries and 7 bytes of the fourth. The fragment is read, so the file
    // stands at byte 51, but it does not count as an entry.
    ASSERT_TRUE(open(full.substr(0, 8 + 12 * 3 + 7)));
    EXPECT_EQ(reader.loadedEntryCount, 3u);
    EXPECT_NE(findVoiceEntry(&reader, 30), nullptr);
    EXPECT_EQ(findVoiceEntry(&reader, 40), nullptr);
    EXPECT_EQ(fileTell(reader.file), 8 + 12 * 3 + 7);
    // The same reader is opened again below, so it must first let go of its file and block.
    closeVoicePack(&reader);
    ASSERT_TRUE(open(full.substr(0, 8 + 11)));
    // Not one entry is complete, yet the open succeeds and keeps the file. Callers therefore have
    // to ask packMode whether the pack can be used, not just look at the open file.
    EXPECT_EQ(reader.loadedEntryCount, 0u);
    EXPECT_FALSE(packMode(reader));
    EXPECT_NE(reader.file, 0);
}

TEST_F(VoicePack, HeaderCutShortOrMissingFileIsRefused) {
    // Lengths 0, 3 and 6, all short of the 8-byte header.
    for (const std::string& bytes : {std::string(), std::string("\x01\x00\x00", 3), header(1, "wav").substr(0, 6)}) {
        EXPECT_FALSE(open(bytes)) << bytes.size();
        EXPECT_EQ(standin::openFileCount(), 0);
    }
    std::filesystem::remove(machine.onStick("PSP/parlando/zero/voice.pak"));
    EXPECT_FALSE(openVoicePack(&reader, PackPath));
    EXPECT_FALSE(openVoicePack(nullptr, PackPath));
}

TEST_F(VoicePack, FailedAllocationClosesTheFile) {
    // The file is already open when the block is requested, so this failure has to undo the open.
    standin::failCall(standin::FaultCall::AllocPartition);
    EXPECT_FALSE(open(header(2, "wav") + entries({1, 2})));
    EXPECT_EQ(reader.file, 0);
    EXPECT_EQ(standin::openFileCount(), 0);
}

TEST_F(VoicePack, LookupsAtBetweenAndBeyondTheIds) {
    // Two ids have the top bit set. Compared as signed numbers they would sort before 5, and the
    // search would miss entries that are there.
    ASSERT_TRUE(open(header(4, "wav") + entries({5, 9, 0x80000000u, 0xFFFFFFFFu})));
    struct Case {
        uint32_t id;
        bool found;
    };
    for (const Case& c : {Case{5, true}, Case{9, true}, Case{0x80000000u, true}, Case{0xFFFFFFFFu, true},
                          Case{4, false}, Case{6, false}, Case{0x7FFFFFFFu, false}, Case{0xFFFFFFFEu, false},
                          Case{0, false}}) {
        const VoicePackEntry* entry = findVoiceEntry(&reader, c.id);
        EXPECT_EQ(entry != nullptr, c.found) << c.id;
        if (entry) {
            EXPECT_EQ(entry->voiceId, c.id);
        }
    }
}

TEST_F(VoicePack, OneEntryPackAndDuplicateIdsFindTheLowestPlaced) {
    ASSERT_TRUE(open(header(1, "wav") + entries({42})));
    EXPECT_NE(findVoiceEntry(&reader, 42), nullptr);
    EXPECT_EQ(findVoiceEntry(&reader, 41), nullptr);
    EXPECT_EQ(findVoiceEntry(&reader, 43), nullptr);
    closeVoicePack(&reader);
    ASSERT_TRUE(open(header(5, "wav") + entries({1, 7, 7, 7, 9})));
    // The id 7 stands at positions 1, 2 and 3. A search that stopped at its first hit could return
    // the middle one; the result must be the lowest.
    EXPECT_EQ(findVoiceEntry(&reader, 7), reader.index + 1);
}

TEST_F(VoicePack, LookupWithoutALoadedPackFindsNothing) {
    EXPECT_EQ(findVoiceEntry(&reader, 1), nullptr);
    EXPECT_EQ(findVoiceEntry(nullptr, 1), nullptr);
}

TEST_F(VoicePack, CloseReleasesEverythingAndMayBeRepeated) {
    ASSERT_TRUE(open(header(2, "wav") + entries({1, 2})));
    EXPECT_TRUE(closeVoicePack(&reader));
    // A reader already closed counts as success; only a null reader gives false.
    EXPECT_TRUE(closeVoicePack(&reader));
    EXPECT_FALSE(closeVoicePack(nullptr));
    EXPECT_EQ(reader.index, nullptr);
    EXPECT_EQ(reader.loadedEntryCount, 0u);
    EXPECT_EQ(standin::openFileCount(), 0);
    EXPECT_TRUE(testing_media::pluginBlocks().empty());
}
