// Whole runs in-process on a real image whose n-th stream operation fails, for every n a run reaches:
// the run ends with status 1 and one error line, and the image stays consistent at that point.

#include <gtest/gtest.h>

#include <sstream>

#include "image_stream.h"
#include "run.h"
#include "test_disc.h"

namespace disctest {
namespace {

using discsplice::ImageStream;

// Passes every operation to the file, except the failAt-th one (counted from 1), which fails unperformed.
class FailingStream final : public ImageStream {
public:
    FailingStream(std::unique_ptr<ImageStream> file, int failAt, int& count)
        : file_(std::move(file)), failAt_(failAt), count_(count) {}
    bool length(std::uint64_t& bytes) override { return pass() && file_->length(bytes); }
    bool seek(std::uint64_t position) override { return pass() && file_->seek(position); }
    bool read(std::uint8_t* bytes, std::size_t n) override { return pass() && file_->read(bytes, n); }
    bool write(const std::uint8_t* bytes, std::size_t n) override { return pass() && file_->write(bytes, n); }
    bool flush() override { return pass() && file_->flush(); }
    bool close() override { return pass() && file_->close(); }

private:
    bool pass() { return ++count_ != failAt_; }
    std::unique_ptr<ImageStream> file_;
    int failAt_;
    int& count_;
};

struct Outcome {
    int status;
    std::string output;
    int operations;
};

Outcome runFailingAt(const fs::path& image, const fs::path& scns, int failAt) {
    int count = 0;
    std::ostringstream out;
    const int status = discsplice::run({image.string(), scns.string()}, out, [&](const fs::path& path) {
        return std::make_unique<FailingStream>(discsplice::openImageFile(path), failAt, count);
    });
    return {status, out.str(), count};
}

std::string lastLine(const std::string& output) {
    const std::size_t end = output.size() - 1;
    return output.substr(output.rfind('\n', end - 1) + 1, end - output.rfind('\n', end - 1) - 1);
}

TEST(DiscspliceFaults, EveryFailedOperationStopsWithStatusOneAndEveryRecordLeadsToACompleteCopy) {
    const fs::path work = freshFolder("faults");
    const Disc disc = buildDisc(work / "disc", gameLayout());
    const fs::path scns = work / "scns";
    fs::create_directories(scns);
    // An earlier run placed a, b and c; this one changes a, keeps b, drops c and adds nothing for x.
    const std::map<std::string, Bytes> first = {{"a.bin", pattern(6000, 1)}, {"b.bin", pattern(4096, 2)},
                                                {"c.bin", pattern(10, 3)}};
    for (const auto& [name, bytes] : first) writeBytes(scns / name, bytes);
    ASSERT_EQ(runFailingAt(disc.image, scns, 0).status, 0);
    const Bytes earlier = readBytes(disc.image);
    fs::remove(scns / "c.bin");
    const std::map<std::string, Bytes> second = {{"a.bin", pattern(9000, 4)}, {"b.bin", pattern(4096, 2)},
                                                 {"x.bin", pattern(10, 5)}};
    for (const auto& [name, bytes] : second) writeBytes(scns / name, bytes);

    const fs::path clean = work / "clean.iso";
    fs::copy_file(disc.image, clean);
    const Outcome reference = runFailingAt(clean, scns, 0);
    ASSERT_EQ(reference.status, 0);
    const Bytes finished = readBytes(clean);
    const Extent& list = disc.extents.at("data.lst");
    const std::vector<ImageRecord> before = imageRecords(earlier, list);

    const std::set<std::string> errorLines = {"Seek iso failed.", "Read iso failed.", "Write iso failed.",
                                              "Flush iso failed.", "Close iso failed."};
    for (int n = 1; n <= reference.operations; ++n) {
        writeBytes(disc.image, earlier);
        const Outcome outcome = runFailingAt(disc.image, scns, n);
        ASSERT_EQ(outcome.status, 1) << "operation " << n;
        EXPECT_TRUE(errorLines.contains(lastLine(outcome.output))) << "operation " << n << ": " << outcome.output;
        EXPECT_EQ(outcome.output.find("Done."), std::string::npos) << "operation " << n;

        const Bytes image = readBytes(disc.image);
        const std::vector<ImageRecord> now = imageRecords(image, list);
        ASSERT_EQ(now.size(), before.size());
        for (std::size_t i = 0; i < now.size(); ++i) {
            const Bytes oldCopy = imageBytes(earlier, before[i].sector, before[i].size);
            const Bytes copy = imageBytes(image, now[i].sector, now[i].size);
            const auto replaced = second.find(now[i].name + ".bin");
            const bool isNew = replaced != second.end() && now[i].extension == Bin && copy == replaced->second;
            EXPECT_TRUE(copy == oldCopy || isNew) << "operation " << n << ", record " << now[i].name;
        }
        for (const std::size_t field : {VolumeSizeOffset, VolumeSizeOffset + 4}) {
            const std::uint32_t size = le32(image, field);
            EXPECT_TRUE(size == le32(earlier, field) || size == le32(finished, field)) << "operation " << n;
        }
        const Extent& mc1 = disc.extents.at("ev.mc1");
        const Bytes marks = imageBytes(image, mc1.sector, mc1.size);
        EXPECT_TRUE(marks == imageBytes(earlier, mc1.sector, mc1.size) || marks == imageBytes(finished, mc1.sector, mc1.size));
    }
    writeBytes(disc.image, earlier);
    EXPECT_EQ(runFailingAt(disc.image, scns, reference.operations + 1).status, 0);
    EXPECT_EQ(readBytes(disc.image), finished);
    EXPECT_GT(reference.operations, 20);
    fs::remove_all(work);
}

}  // namespace
}  // namespace disctest
