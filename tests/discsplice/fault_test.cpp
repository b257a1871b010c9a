// Whole runs in-process on a real image whose n-th operation of one kind (length, seek, read, write,
// sync, close) fails, for every kind and every n a run reaches: the run ends with status 1 and one
// error line, and the image is consistent at that point. Also scenario files that change between
// their listing and their copy.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <sstream>

#include "disc_checks.h"
#include "image_stream.h"
#include "run.h"
#include "test_disc.h"

namespace disctest {
namespace {

using discsplice::ImageStream;

enum Operation { Length, Seek, Read, Write, Sync, Close, OperationKinds };
constexpr std::array<const char*, OperationKinds> OperationNames = {"length", "seek", "read", "write", "sync", "close"};
using Counts = std::array<int, OperationKinds>;

// Passes every operation to the file, except the failAt-th one of its kind (counted from 1), which
// fails unperformed.
class FailingStream final : public ImageStream {
public:
    FailingStream(std::unique_ptr<ImageStream> file, Operation failKind, int failAt, Counts& counts)
        : file_(std::move(file)), failKind_(failKind), failAt_(failAt), counts_(counts) {}
    bool length(std::uint64_t& bytes) override { return pass(Length) && file_->length(bytes); }
    bool seek(std::uint64_t position) override { return pass(Seek) && file_->seek(position); }
    bool read(std::uint8_t* bytes, std::size_t n) override { return pass(Read) && file_->read(bytes, n); }
    bool write(const std::uint8_t* bytes, std::size_t n) override { return pass(Write) && file_->write(bytes, n); }
    bool sync() override { return pass(Sync) && file_->sync(); }
    bool close() override { return pass(Close) && file_->close(); }

private:
    bool pass(Operation kind) { return ++counts_[kind] != failAt_ || kind != failKind_; }
    std::unique_ptr<ImageStream> file_;
    Operation failKind_;
    int failAt_;
    Counts& counts_;
};

struct Outcome {
    int status;
    std::string output;
    Counts operations;
};

Outcome runFailingAt(const fs::path& image, const fs::path& scns, Operation kind, int failAt) {
    Counts counts{};
    std::ostringstream out;
    const int status = discsplice::run({image.string(), scns.string()}, out, [&](const fs::path& path) {
        return std::make_unique<FailingStream>(discsplice::openImageFile(path), kind, failAt, counts);
    });
    return {status, out.str(), counts};
}

Outcome runWhole(const fs::path& image, const fs::path& scns) {
    return runFailingAt(image, scns, Length, 0);
}

std::string lastLine(const std::string& output) {
    const std::size_t end = output.size() - 1;
    return output.substr(output.rfind('\n', end - 1) + 1, end - output.rfind('\n', end - 1) - 1);
}

void writeScenarios(const fs::path& scns, const std::map<std::string, Bytes>& files) {
    fs::remove_all(scns);
    fs::create_directories(scns);
    for (const auto& [name, bytes] : files) writeBytes(scns / name, bytes);
}

struct FaultCase {
    const char* name;
    std::map<std::string, Bytes> earlierRun;  // placed before, without faults; empty: a fresh image
    std::map<std::string, Bytes> run;
};

// A first run on a fresh image grows the volume and marks the mc1 file. A second one changes a,
// keeps b in place, drops c and brings x, which no record names.
const FaultCase faultCases[] = {
    {"first run", {}, {{"a.bin", pattern(9000, 1)}, {"b.bin", pattern(4096, 2)}, {"c.bin", {}}, {"x.bin", pattern(10, 5)}}},
    {"second run",
     {{"a.bin", pattern(6000, 1)}, {"b.bin", pattern(4096, 2)}, {"c.bin", pattern(10, 3)}},
     {{"a.bin", pattern(9000, 4)}, {"b.bin", pattern(4096, 2)}, {"x.bin", pattern(10, 5)}}},
};

TEST(DiscspliceFaults, EveryFailedOperationStopsWithStatusOneAndLeavesTheImageConsistent) {
    const std::set<std::string> errorLines = {"Seek iso failed.", "Read iso failed.", "Write iso failed.",
                                              "Sync iso failed.", "Close iso failed."};
    Counts failedRuns{};
    for (const FaultCase& faultCase : faultCases) {
        SCOPED_TRACE(faultCase.name);
        const fs::path work = freshFolder("faults");
        const Disc disc = buildDisc(work / "disc", gameLayout());
        const fs::path scns = work / "scns";
        if (!faultCase.earlierRun.empty()) {
            writeScenarios(scns, faultCase.earlierRun);
            ASSERT_EQ(runWhole(disc.image, scns).status, 0);
        }
        writeScenarios(scns, faultCase.run);
        StoppedRun stopped{readBytes(disc.image), {}, disc.extents.at("data.lst"), {disc.extents.at("ev.mc1")}};
        const fs::path clean = work / "clean.iso";
        fs::copy_file(disc.image, clean);
        const Outcome reference = runWhole(clean, scns);
        ASSERT_EQ(reference.status, 0);
        stopped.finished = readBytes(clean);
        ASSERT_NE(stopped.finished, stopped.before);

        for (int kind = 0; kind < OperationKinds; ++kind) {
            for (int n = 1; n <= reference.operations[kind]; ++n) {
                SCOPED_TRACE(std::string(OperationNames[kind]) + " " + std::to_string(n));
                writeBytes(disc.image, stopped.before);
                const Outcome outcome = runFailingAt(disc.image, scns, Operation(kind), n);
                ++failedRuns[kind];
                ASSERT_EQ(outcome.status, 1);
                EXPECT_TRUE(errorLines.contains(lastLine(outcome.output))) << outcome.output;
                EXPECT_EQ(outcome.output.find("Done."), std::string::npos);
                expectConsistentAfterStop(stopped, readBytes(disc.image));
            }
        }
        writeBytes(disc.image, stopped.before);
        EXPECT_EQ(runFailingAt(disc.image, scns, Write, reference.operations[Write] + 1).status, 0);
        EXPECT_EQ(readBytes(disc.image), stopped.finished);
        fs::remove_all(work);
    }
    std::string counts;
    for (int kind = 0; kind < OperationKinds; ++kind) {
        counts += std::string(" ") + OperationNames[kind] + " " + std::to_string(failedRuns[kind]);
    }
    std::cout << "runs with one failed operation:" << counts << "\n";
    EXPECT_GT(failedRuns[Write], 5);
    EXPECT_GT(failedRuns[Sync], 2);
}

// The files are read again when their copies are written: one that is gone by then stops the run
// before any record changes; one that has become shorter is copied at its listed size, zeros behind.
TEST(DiscspliceFaults, ScenarioFileChangedAfterItsListing) {
    const fs::path work = freshFolder("changed-scenario");
    const Disc disc = buildDisc(work / "disc", gameLayout());
    const fs::path scns = work / "scns";
    writeScenarios(scns, {{"a.bin", pattern(5000, 1)}, {"b.bin", pattern(3000, 2)}});
    const Bytes before = readBytes(disc.image);
    const auto runAfter = [&](const std::function<void()>& change) {
        std::ostringstream out;
        const int status = discsplice::run({disc.image.string(), scns.string()}, out, [&](const fs::path& path) {
            change();
            return discsplice::openImageFile(path);
        });
        return std::pair{status, out.str()};
    };

    const auto [goneStatus, goneOutput] = runAfter([&] { fs::remove(scns / "b.bin"); });
    EXPECT_EQ(goneStatus, 1);
    EXPECT_EQ(lastLine(goneOutput), "Read scn file failed :b.bin");
    const Extent& last = disc.extents.at("zz.dat");
    expectChangesWithin(before, readBytes(disc.image), {sectors(last.sector + span(last.size), 1000)});

    writeBytes(disc.image, before);
    writeScenarios(scns, {{"a.bin", pattern(5000, 1)}, {"b.bin", pattern(3000, 2)}});
    const auto [shortStatus, shortOutput] = runAfter([&] { fs::resize_file(scns / "b.bin", 1000); });
    ASSERT_EQ(shortStatus, 0) << shortOutput;
    const Bytes after = readBytes(disc.image);
    Bytes expected = pattern(1000, 2);
    expected.resize(3000, 0);
    expectCopy(after, recordsByName(after, disc)["b"], expected);
    fs::remove_all(work);
}

}  // namespace
}  // namespace disctest
