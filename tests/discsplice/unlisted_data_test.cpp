// Images that the mastering tools make with data that no directory tree lists: a boot image, UDF
// descriptors and anchors, checksum arrays and tags, appended partitions, an earlier session. Runs
// write nothing but the file list, the mc1 file, the volume size and sectors behind the image, and the
// tools' own reading of those structures is the same afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "disc_checks.h"
#include "recording_stream.h"
#include "test_files.h"

namespace disctest {
namespace {

using testing_media::shellQuoted;

struct UnlistedCase {
    const char* what;
    std::string mastering;               // as in DiscLayout; IMAGE and PART stand for the files' paths
    std::string nextSession;             // a command that adds a session to IMAGE, or nothing
    std::vector<std::string> unlisted;   // files of the layout that no tree lists once mastered
    // A command reading IMAGE: its lines that start with mark are still given afterwards, in order, and
    // at most followed by more (a session reader may take the grown volume for one more session).
    std::string report;
    std::string mark;
};

std::string withPaths(std::string command, const fs::path& image, const fs::path& part) {
    for (const auto& [token, path] : {std::pair{"IMAGE", image}, {"PART", part}}) {
        for (auto at = command.find(token); at != std::string::npos; at = command.find(token)) {
            command.replace(at, std::string_view(token).size(), shellQuoted(path.string()));
        }
    }
    return command;
}

std::vector<std::string> markedLines(const std::string& command, const std::string& mark) {
    if (command.empty()) return {};
    const testing_media::CommandResult result = testing_media::runCommand(command + " 2>&1");
    std::vector<std::string> lines;
    std::istringstream text(result.output);
    for (std::string line; std::getline(text, line);) {
        if (line.starts_with(mark)) lines.push_back(line);
    }
    EXPECT_FALSE(lines.empty()) << command << ":\n" << result.output;
    return lines;
}

// Every write lies in one of the ranges, and so does every byte that differs afterwards.
void expectRunWithin(const Disc& disc, const fs::path& scns, const std::vector<ByteRange>& ranges) {
    const Bytes before = readBytes(disc.image);
    for (const Operation& operation : recordedRun(disc.image, scns)) {
        if (operation.kind != Operation::Write) continue;
        const bool allowed = std::any_of(ranges.begin(), ranges.end(), [&](const ByteRange& range) {
            return range.first <= operation.bytes.first && operation.bytes.second <= range.second;
        });
        EXPECT_TRUE(allowed) << "write of bytes [" << operation.bytes.first << ", " << operation.bytes.second << ")";
    }
    expectChangesWithin(before, readBytes(disc.image), ranges);
}

std::vector<ByteRange> allowedRanges(const Disc& disc, const Bytes& image) {
    return {extentBytes(disc.extents.at(disc.list)), extentBytes(disc.extents.at("psp_game/usrdir/ev.mc1")),
            {VolumeSizeOffset, VolumeSizeOffset + 8}, {imageEnd(image) * 2048, UINT64_MAX}};
}

TEST(DiscspliceUnlistedData, RunsWriteOnlyTheirRecordsMarksVolumeSizeAndBehindTheImage) {
    const std::string mkisofs = "xorriso -as mkisofs -allow-lowercase -N -relaxed-filenames -l";
    const UnlistedCase cases[] = {
        {"El Torito boot image and catalog",
         mkisofs + " --sort-weight -100 /zzboot.img -b zzboot.img -no-emul-boot -hide zzboot.img -c zzboot.cat"
                   " -hide zzboot.cat",
         "", {"zzboot.img"}, "xorriso -indev IMAGE -report_el_torito plain", "El Torito boot img"},
        {"UDF bridge", "genisoimage -quiet -udf -allow-lowercase -N -relaxed-filenames", "", {}, "", ""},
        {"MD5 checksum array and session tag", mkisofs + " --md5", "", {}, "xorriso -indev IMAGE -find / -exec report_lba --",
         "File data lba"},
        {"appended MBR partition", mkisofs + " -no-pad -append_partition 2 0x83 PART", "", {},
         "xorriso -indev IMAGE -report_system_area plain", "MBR partition "},
        {"appended GPT partition and backup header", mkisofs + " -no-pad -appended_part_as_gpt -append_partition 2 0x83 PART",
         "", {}, "xorriso -indev IMAGE -report_system_area plain", "GPT"},
        {"second session without a file of the first", "",
         "xorriso -dev IMAGE -rockridge off -joliet off -compliance lowercase:omit_version -padding 0 -rm /PSP_GAME/USRDIR/zzmovie.pmf -- -commit", {"psp_game/usrdir/zzmovie.pmf"},
         "xorriso -indev IMAGE -toc", "ISO session"},
    };
    const fs::path work = freshFolder("unlisted");
    const fs::path scns = work / "scns";
    const fs::path part = work / "part.img";
    writeBytes(part, pattern(40000, 50));
    for (const UnlistedCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work / "disc");
        fs::remove_all(scns);
        fs::create_directories(scns);
        DiscLayout layout = handheldLayout("PSP_GAME/USRDIR");
        layout.files["zzboot.img"] = pattern(6000, 51);
        layout.mastering = withPaths(c.mastering, work / "disc" / "game.iso", part);
        Disc disc = buildDisc(work / "disc", layout);
        if (!c.nextSession.empty()) {
            ASSERT_EQ(testing_media::runCommand(withPaths(c.nextSession, disc.image, part) + " >/dev/null 2>&1").status, 0);
        }
        for (const std::string& name : c.unlisted) disc.files.erase(name);
        const std::string report = withPaths(c.report, disc.image, part);
        const std::vector<std::string> reported = markedLines(report, c.mark);

        const std::map<std::string, Bytes> first = {
            {"a.bin", pattern(9000, 41)}, {"b.bin", pattern(4096, 42)}, {"c.bin", pattern(10, 43)}};
        for (const auto& [name, bytes] : first) writeBytes(scns / name, bytes);
        expectRunWithin(disc, scns, allowedRanges(disc, readBytes(disc.image)));
        const Bytes once = readBytes(disc.image);
        for (const auto& [name, bytes] : first) expectCopy(once, recordsByName(once, disc)[name.substr(0, 1)], bytes);

        const std::vector<Operation> again = recordedRun(disc.image, scns);
        EXPECT_EQ(again.size(), 1u) << "a repeat run wrote or synced";

        // Fewer files, one changed: behind the image as it now stands, the earlier copies kept.
        fs::remove(scns / "a.bin");
        fs::remove(scns / "c.bin");
        writeBytes(scns / "b.bin", pattern(3000, 44));
        expectRunWithin(disc, scns, allowedRanges(disc, once));
        const Bytes later = readBytes(disc.image);
        auto records = recordsByName(later, disc);
        expectCopy(later, records["a"], first.at("a.bin"));
        expectCopy(later, records["b"], pattern(3000, 44));
        expectCopy(later, records["c"], first.at("c.bin"));

        expectTreeReadable(disc, later, work);
        std::vector<std::string> after = markedLines(report, c.mark);
        after.resize(std::min(after.size(), reported.size()));
        EXPECT_EQ(after, reported);
    }
    fs::remove_all(work);
}

}  // namespace
}  // namespace disctest
