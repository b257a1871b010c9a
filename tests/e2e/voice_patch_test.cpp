/*
 * Takes voiced scenarios from loose files to heard samples by running the built programs one after
 * another. The fixture packs three WAV clips, puts the pack on a memory stick folder and builds a
 * disc image from the unvoiced scenario. The tests run discsplice to insert the voiced copy, play
 * chap1 in parlando-host, and read back its JSON trace and recorded WAV. An insertion stays in the
 * image for the rest of that test, so plays before and after it differ.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "test_media.h"

namespace {

namespace fs = std::filesystem;
using testing_media::readFile;
using testing_media::TempFolder;
using testing_media::wavClip;
using testing_media::writeFile;

using testing_media::CommandResult;

// With the command's errors in its output, so that a failure shows why.
CommandResult run(const std::string& command) { return testing_media::runCommand(command + " 2>&1"); }

std::string program(const char* name) { return std::string(PARLANDO_BIN_DIR) + "/" + name; }

const std::vector<uint32_t> VoiceIds = {2001, 2002, 2003};

// Each clip a different ramp, so that a misplaced or mixed-up frame shows.
std::vector<int16_t> clipSamples(uint32_t id) {
    // Id 2001 passes 12000, 11 and 9, id 2002 passes 15000, 12 and 3, and id 2003 passes 18000, 13
    // and 4, so no two clips share an argument.
    return testing_media::rampSamples(9000 + 3000 * (id - 2000), int16_t(id - 1990), int16_t(id % 7 + 3));
}

// A voiced page, an unvoiced page, a voiced message that never advances by itself and a last
// voiced page. The player confirms each page late, so every AutoPlay setting runs the same steps:
// a page that advanced by itself is gone by then, and Circle only acts at a page end.
std::string scenario(bool voiced) {
    // Without voices the tags are empty and the text stays the same, so the two scenarios differ
    // in nothing but the tags. Id 2003 comes before 2002 on the pages, which lets a test tell page
    // order from id order.
    const std::string v1 = voiced ? "#2001v" : "", v2 = voiced ? "#2002v" : "", v3 = voiced ? "#2003v" : "";
    const std::string confirmLate = "ticks 240\npress circle\nwait close\n";
    return "ticks 12\n"
           "message 0x55 \"" + v1 + "The first line.\\p\"\n" + confirmLate +
           "message 0x55 \"" "An unvoiced line.\\p\"\n" + confirmLate +
           "message 0x5E \"" + v3 + "A line the player confirms.\\p\"\n" + confirmLate +
           "message 0x55 \"" + v2 + "The last line.\\p\"\n" + confirmLate +
           "ticks 10\n";
}

// Reads the samples after the first data tag, whose 32-bit length is followed by the bytes. No
// tag, or a tag with no room for its length, gives an empty result.
std::vector<int16_t> wavSamples(const std::string& wav) {
    const size_t data = wav.find("data");
    if (data == std::string::npos || data + 8 > wav.size()) return {};
    uint32_t bytes = 0;
    std::memcpy(&bytes, wav.data() + data + 4, 4);
    // A length larger than what follows the header is cut to the bytes present, so the copy below
    // stays inside the string. An odd last byte is dropped by the halving.
    bytes = std::min<uint32_t>(bytes, uint32_t(wav.size() - data - 8));
    std::vector<int16_t> samples(bytes / 2);
    if (!samples.empty()) std::memcpy(samples.data(), wav.data() + data + 8, samples.size() * 2);
    return samples;
}

// What the channel plays of a mono clip at a volume percent of 50 or less: both channels, scaled
// and rounded down.
std::vector<int16_t> heardAs(const std::vector<int16_t>& mono, int percent) {
    // 50 percent gives 16384. A sample of -3 then becomes -49152, and the shift by 15 makes it -2,
    // where a division would round towards zero and give -1.
    const int hardware = percent * 32768 / 100;
    std::vector<int16_t> stereo;
    for (int16_t sample : mono) {
        const auto scaled = int16_t((sample * hardware) >> 15);
        stereo.push_back(scaled);
        stereo.push_back(scaled);
    }
    return stereo;
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

std::vector<uint32_t> requestedIds(const std::string& trace) {
    std::vector<uint32_t> ids;
    // The two keys must stand side by side in this order, or the request goes unseen. The pattern
    // is a named variable because the iterator keeps a pointer to it.
    const std::regex request("\"event\":\"voice request\",\"voiceId\":([0-9]+)");
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), request); it != std::sregex_iterator(); ++it)
        ids.push_back(uint32_t(std::stoul((*it)[1])));
    return ids;
}

class VoicePatch : public testing::Test {
protected:
    void SetUp() override {
        for (uint32_t id : VoiceIds)
            writeFile(work() / "clips" / ("v" + std::to_string(id) + ".wav"), wavClip(1, 22050, clipSamples(id)));
        writeFile(work() / "original/chap1.bin", scenario(false));
        writeFile(work() / "voiced/chap1.bin", scenario(true));
        fs::create_directories(work() / "packs");
        const CommandResult packed = run("cd " + (work() / "packs").string() + " && " + program("cliphoard") + " " +
                               (work() / "clips").string());
        // A fatal failure here ends SetUp, and the test body is then not run, so no test plays a
        // half-built setup.
        ASSERT_EQ(packed.status, 0) << packed.output;
        fs::create_directories(work() / "ms0/PSP/parlando/zero");
        fs::copy_file(work() / "packs/wav.pak", work() / "ms0/PSP/parlando/zero/voice.pak");
        const CommandResult disc = run("/usr/bin/python3 " + std::string(PARLANDO_SOURCE_DIR) +
                             "/scripts/make_example_disc.py NPJH-50311 " + (work() / "original").string() + " " +
                             image().string());
        ASSERT_EQ(disc.status, 0) << disc.output;
    }

    fs::path work() const { return folder.path(); }
    fs::path image() const { return work() / "game.iso"; }

    // Plays chap1 from the disc with the given settings; the trace and the heard samples.
    CommandResult play(const std::string& settings, std::string& trace, std::vector<int16_t>& heard) {
        // Each call replaces the settings, and the trace and sound are read again after the run.
        // Both are filled in whatever the status, so callers assert the status before they judge
        // them.
        writeFile(work() / "ms0/PSP/parlando/parlando.ini", settings);
        const CommandResult played = run(program("parlando-host") + " --ms " + (work() / "ms0").string() + " --disc " +
                               image().string() + " --disc-scenario chap1 --trace " + (work() / "trace.jsonl").string() +
                               " --wav " + (work() / "heard.wav").string());
        trace = readFile(work() / "trace.jsonl");
        heard = wavSamples(readFile(work() / "heard.wav"));
        return played;
    }

    TempFolder folder;
};

}  // namespace

// Before the insertion the scenario comes from the mc1 patch and asks for no voice. Afterwards its
// origin is a bin sector, and the ids are requested in page order.
TEST_F(VoicePatch, TheGameKeepsItsOwnScenarioUntilTheInsertedCopyIsMarked) {
    std::string trace;
    std::vector<int16_t> heard;
    const CommandResult before = play("AutoPlay = 2\r\n", trace, heard);
    ASSERT_EQ(before.status, 0) << before.output;
    EXPECT_NE(trace.find("\"origin\":\"mc1 patch entry 0\""), std::string::npos) << trace.substr(0, 200);
    EXPECT_TRUE(requestedIds(trace).empty());

    const CommandResult inserted = run(program("discsplice") + " " + image().string() + " " + (work() / "voiced").string());
    ASSERT_EQ(inserted.status, 0) << inserted.output;
    EXPECT_NE(inserted.output.find("File Added :chap1.bin"), std::string::npos);

    const CommandResult after = play("AutoPlay = 2\r\n", trace, heard);
    ASSERT_EQ(after.status, 0) << after.output;
    EXPECT_NE(trace.find("\"origin\":\"bin sector "), std::string::npos);
    EXPECT_EQ(requestedIds(trace), (std::vector<uint32_t>{2001, 2003, 2002}));

    const CommandResult valid = run("/usr/bin/python3 " + std::string(PARLANDO_SOURCE_DIR) + "/tests/discsplice/iso_tree.py " +
                          image().string() + " " + (work() / "packs").string());
    EXPECT_EQ(valid.status, 0) << valid.output;
}

TEST_F(VoicePatch, EveryVoicedLineIsHeardWholeInOrderAtItsVolume) {
    ASSERT_EQ(run(program("discsplice") + " " + image().string() + " " + (work() / "voiced").string()).status, 0);
    std::string trace;
    std::vector<int16_t> heard;
    const CommandResult played = play("Volume = 50\r\nAutoPlay = 2\r\n", trace, heard);
    ASSERT_EQ(played.status, 0) << played.output;
    EXPECT_EQ(countOf(trace, "\"event\":\"clip opened\""), 3u);
    EXPECT_EQ(countOf(trace, "\"event\":\"clip failed\""), 0u);
    // Each search starts where the clip before it ended, so a clip heard too early, or overlapping
    // the last one, is not found.
    auto from = heard.begin();
    for (uint32_t id : {2001u, 2003u, 2002u}) {
        const std::vector<int16_t> expected = heardAs(clipSamples(id), 50);
        const auto found = std::search(from, heard.end(), expected.begin(), expected.end());
        ASSERT_NE(found, heard.end()) << "clip " << id << " is not heard whole after the clips before it";
        from = found + std::ptrdiff_t(expected.size());
    }
}

TEST_F(VoicePatch, UnvoicedPagesAdvanceByThemselvesOnlyWithAutoPlayAll) {
    ASSERT_EQ(run(program("discsplice") + " " + image().string() + " " + (work() / "voiced").string()).status, 0);
    std::string trace;
    std::vector<int16_t> heard;
    struct Case {
        const char* settings;
        size_t automaticPresses;
    };
    // Four pages: two voiced and one unvoiced may advance by themselves; the 0x5E page never does.
    for (const Case& c : {Case{"AutoPlay = 2\r\n", 3}, Case{"AutoPlay = 1\r\n", 2}, Case{"AutoPlay = 0\r\n", 0}}) {
        const CommandResult played = play(c.settings, trace, heard);
        ASSERT_EQ(played.status, 0) << played.output;
        EXPECT_EQ(countOf(trace, "\"event\":\"auto press\""), c.automaticPresses) << c.settings;
        // The count of closed messages stays at four whatever the setting, because the late Circle
        // ends the pages that did not advance by themselves.
        EXPECT_EQ(countOf(trace, "\"event\":\"message close\""), 4u)
            << c.settings;
    }
}
