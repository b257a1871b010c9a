#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "program_run.h"
#include "test_disc.h"

namespace disctest {

// A work folder with a scenario folder in it, removed after the test.
class DiscspliceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        work = freshFolder(name);
        scns = work / "scns";
        fs::create_directories(scns);
    }
    void TearDown() override { fs::remove_all(work); }

    void scenario(const std::string& name, const Bytes& bytes) { writeBytes(scns / name, bytes); }
    RunResult insert(const Disc& disc) { return runDiscsplice({disc.image.string(), scns.string()}); }

    // The "Scn File Found" lines in the order in which the file system lists the scenario folder.
    std::string foundLines() const {
        std::string lines;
        for (const auto& entry : fs::directory_iterator(scns)) {
            if (entry.is_regular_file()) lines += "Scn File Found :" + entry.path().filename().string() + "\n";
        }
        return lines;
    }

    fs::path work;
    fs::path scns;
};

inline std::string addedLine(const std::string& name) {
    return "File Added :" + name + "\n";
}

inline std::string notAddedLine(const std::string& name) {
    return "************ File not Added :" + name + "****************\n";
}

inline std::string doneLine(unsigned added, unsigned notAdded) {
    return "Done. Added :" + std::to_string(added) + ", not Added :" + std::to_string(notAdded) + "\n";
}

}  // namespace disctest
