// The real program killed by SIGKILL at chosen points of a run: before any of its write-type system
// calls, picked with a fixed seed. Whatever point the kill hits, the image is consistent.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <numeric>
#include <random>

#include "disc_checks.h"
#include "killed_run.h"
#include "test_disc.h"

namespace disctest {
namespace {

constexpr int ScenarioFiles = 12;
constexpr std::size_t MaxKills = 50;

std::string stem(int i) {
    // Counting from 10 keeps two digits, s10 to s21, so byte order and number order of the names
    // agree.
    return "s" + std::to_string(10 + i);
}

// Twelve scenario files of sizes around the sector boundaries, an mc1 file naming them, one more file.
DiscLayout manyFilesLayout() {
    DiscLayout layout;
    std::vector<std::string> names;
    for (int i = 0; i < ScenarioFiles; ++i) {
        layout.files[stem(i) + ".bin"] = pattern(700 * std::size_t(i) + 1, std::uint8_t(i));
        layout.records.push_back({stem(i), Bin, stem(i) + ".bin"});
        names.push_back(stem(i) + ".bin");
    }
    layout.files["ev.mc1"] = mc1File(ScenarioFiles, names);
    layout.files["zz.dat"] = pattern(2500, 99);
    layout.records.push_back({"ev", Mc1, "ev.mc1"});
    layout.records.push_back({"zz", Dat, "zz.dat"});
    return layout;
}

// One whole run counts the write calls, then each chosen point gets a run of its own on a fresh
// image. This works only while equal input leads to the same number of calls.
TEST(DiscspliceKills, AKillBeforeAnyWriteOfARunLeavesTheImageConsistent) {
    const char* command = std::getenv("DISCSPLICE_CMD");
    // runKilledBefore starts the built binary itself and does not read this variable.
    if (command && *command) GTEST_SKIP() << "kills are traced on the native program only";
    const fs::path work = freshFolder("kills");
    const Disc disc = buildDisc(work / "disc", manyFilesLayout());
    const fs::path scns = work / "scns";
    fs::create_directories(scns);
    const std::vector<std::size_t> sizes = {0, 1, 2047, 2048, 2049, 4096, 5000, 9000, 100, 30000, 6143, 12};
    for (int i = 0; i < ScenarioFiles; ++i) {
        writeBytes(scns / (stem(i) + ".bin"), pattern(sizes[std::size_t(i)], std::uint8_t(50 + i)));
    }
    const std::vector<std::string> args = {disc.image.string(), scns.string()};
    const StoppedRun stopped{readBytes(disc.image), {}, disc.extents.at("data.lst"), {disc.extents.at("ev.mc1")}};

    // A point of 0 never matches, since the count starts at 1, so this run goes to its end and
    // yields the finished image that the stopped runs are judged against.
    const KilledRun whole = runKilledBefore(args, 0);
    ASSERT_FALSE(whole.killed);
    ASSERT_EQ(whole.status, 0);
    StoppedRun judged = stopped;
    judged.finished = readBytes(disc.image);
    ASSERT_GT(whole.writeCalls, ScenarioFiles);

    std::vector<int> points(std::size_t(whole.writeCalls));
    // Numbers 1 to n without repeats, shuffled and then cut to 50 at most. With 200 calls 50
    // different points are tried; with 40 all of them are.
    std::iota(points.begin(), points.end(), 1);
    std::shuffle(points.begin(), points.end(), std::mt19937(20261220));
    points.resize(std::min(points.size(), MaxKills));
    for (const int point : points) {
        SCOPED_TRACE("killed before write call " + std::to_string(point));
        // The killed run before may have left a half-done image, so each run starts from the
        // untouched bytes.
        writeBytes(disc.image, stopped.before);
        const KilledRun run = runKilledBefore(args, point);
        // A run that was not killed made fewer write calls than the point asks for, so it tested
        // nothing.
        ASSERT_TRUE(run.killed);
        expectConsistentAfterStop(judged, readBytes(disc.image));
    }
    std::cout << "killed " << points.size() << " runs, at points drawn from " << whole.writeCalls << " write calls\n";
    fs::remove_all(work);
}

}  // namespace
}  // namespace disctest
