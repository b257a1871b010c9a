#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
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

    // Checks the leading "Scn File Found" lines and returns the rest of the output. They name every
    // regular file of the scenario folder once, in the order the file system lists the folder; under
    // DISCSPLICE_CMD (Wine, say) that system's listing order is its own, so only the names are compared.
    std::string afterFoundLines(const std::string& output) const {
        std::vector<std::string> listed;
        for (const auto& entry : fs::directory_iterator(scns)) {
            if (!entry.is_regular_file()) continue;
            listed.push_back("Scn File Found :" + programName(entry.path().filename().string()));
        }
        std::vector<std::string> found;
        std::size_t at = 0;
        for (std::size_t end; found.size() < listed.size() && (end = output.find('\n', at)) != std::string::npos;
             at = end + 1) {
            found.push_back(output.substr(at, end - at));
        }
        const char* command = std::getenv("DISCSPLICE_CMD");
        if (command && *command) {
            std::sort(listed.begin(), listed.end());
            std::sort(found.begin(), found.end());
        }
        EXPECT_EQ(found, listed);
        return output.substr(at);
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
