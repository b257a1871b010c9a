// What reaches the image, in which order: every write and sync of whole runs recorded in-process.

#include <gtest/gtest.h>

#include "disc_checks.h"
#include "recording_stream.h"

namespace disctest {
namespace {

bool within(const ByteRange& inner, const ByteRange& outer) {
    return outer.first <= inner.first && inner.second <= outer.second;
}

bool overlap(const ByteRange& a, const ByteRange& b) {
    // Ranges that only touch do not overlap: 0 to 16 and 16 to 32 share no byte.
    return a.first < b.second && b.first < a.second;
}

// Copies and the volume size, synced; the file list, synced; the mc1 file, synced. No write touches
// a file of the image other than the file list and the mc1 file, and no byte is written twice.
TEST(DiscspliceWriteOrder, CopiesThenFileListThenMc1MarksEachSyncedAndARepeatRunWritesNothing) {
    const fs::path work = freshFolder("write-order");
    DiscLayout layout = handheldLayout("PSP_GAME/USRDIR");
    layout.mastering = "xorriso -as mkisofs -allow-lowercase -N -relaxed-filenames -l -J";
    const Disc disc = buildDisc(work / "disc", layout);
    const fs::path scns = work / "scns";
    fs::create_directories(scns);
    // The seeds are the letters' codes, unlike the seeds 1 to 3 of the disc's own files, so the
    // content differs from what is there. The mc1 file names all three.
    for (const char* name : {"a.bin", "b.bin", "c.bin"}) writeBytes(scns / name, pattern(3000, name[0]));

    const std::vector<Operation> log = recordedRun(disc.image, scns);
    const ByteRange list = extentBytes(disc.extents.at(disc.list));
    const ByteRange mc1 = extentBytes(disc.extents.at("psp_game/usrdir/ev.mc1"));
    // The volume size field of the primary volume descriptor in sector 16: 4 bytes little-endian,
    // then the same number big-endian.
    const ByteRange volumeSize{16 * 2048 + 80, 16 * 2048 + 88};
    std::vector<std::string> phases;
    std::vector<ByteRange> written;
    for (const Operation& operation : log) {
        if (operation.kind != Operation::Write) {
            phases.push_back(operation.kind == Operation::Sync ? "sync" : "close");
            continue;
        }
        const ByteRange& bytes = operation.bytes;
        for (const ByteRange& earlier : written) EXPECT_FALSE(overlap(bytes, earlier)) << "byte " << bytes.first << " written twice";
        written.push_back(bytes);
        std::string what = within(bytes, list) ? "list" : within(bytes, mc1) ? "mc1" : within(bytes, volumeSize) ? "copies" : "";
        if (what.empty()) {
            what = "copies";
            // The extents include the list and the mc1 file, so a write that crosses the edge of
            // either, and so lies within neither, is caught here too.
            for (const auto& [name, extent] : disc.extents) {
                EXPECT_FALSE(overlap(bytes, extentBytes(extent))) << "a copy was written over " << name;
            }
        }
        // Neighbouring writes of one kind merge into one phase, so their number does not matter.
        // Syncs are not merged, so a second one in a row would fail the comparison below.
        if (phases.empty() || phases.back() != what) phases.push_back(what);
    }
    EXPECT_EQ(phases, (std::vector<std::string>{"copies", "sync", "list", "sync", "mc1", "sync", "close"}));

    const std::vector<Operation> again = recordedRun(disc.image, scns);
    // Stops the test when the size is wrong, because the next line reads the first element.
    ASSERT_EQ(again.size(), 1u) << "a repeat run wrote or synced";
    EXPECT_EQ(again[0].kind, Operation::Close);
    fs::remove_all(work);
}

}  // namespace
}  // namespace disctest
