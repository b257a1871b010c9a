// A clip that the listing took for a regular file but that is a FIFO, a device or a folder by
// the time its pack is written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <sstream>

#include "cliphoard_run.h"
#include "pack_writer.h"

namespace cliphoard_test {
namespace {

// The pack is written into the working directory.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const fs::path& folder) : previous_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~WorkingDirectory() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

struct SwapCase {
    const char* name;
    std::function<void(const fs::path& clip)> swapIn;
};

TEST(CliphoardSpecialClip, ClipSwappedAfterTheListingEndsTheRunAtOnce) {
    const std::vector<SwapCase> cases = {
        {"FIFO without a writer",
         [](const fs::path& clip) { ASSERT_EQ(mkfifo(clip.c_str(), 0600), 0); }},
        {"endless device", [](const fs::path& clip) { fs::create_symlink("/dev/zero", clip); }},
        {"folder", [](const fs::path& clip) { fs::create_directory(clip); }},
    };
    for (const SwapCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        cliphoard::ClipList clips;
        for (uint32_t id : {1, 3}) {
            const fs::path clip = scratch.clips() / ("v" + std::to_string(id) + ".at3");
            writeFile(clip, clipBytes(id, 100));
            clips.emplace(id, clip.native());
        }
        const fs::path swapped = scratch.clips() / "v2.at3";
        c.swapIn(swapped);
        clips.emplace(2, swapped.native());
        WorkingDirectory inWork(scratch.work());
        std::ostringstream out;

        std::future<bool> run = std::async(std::launch::async,
                                           [&] { return cliphoard::writePack("at3", clips, out); });
        if (run.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
            ADD_FAILURE() << "blocked on " << swapped;
            // A writer lets a blocked open go on, so the test ends.
            close(open(swapped.c_str(), O_WRONLY | O_NONBLOCK));
            run.wait();
            continue;
        }

        EXPECT_FALSE(run.get());
        EXPECT_EQ(out.str(), "Creating at3.pak, files: 3\nError, could not open " +
                                 swapped.string() + "\n");
        // Only the first clip was copied; the header area still reads as zeros.
        EXPECT_EQ(readFile(scratch.work() / "at3.pak"), std::string(44, '\0') + clipBytes(1, 100));
    }
}

}  // namespace
}  // namespace cliphoard_test
