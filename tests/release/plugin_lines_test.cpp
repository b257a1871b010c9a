// The lines for the custom firmwares' game plug-in lists live in release/plugin-lines/, which
// the release ships; README quotes each of them as it stands there (INSTALL.txt is made from
// them by the release script).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::set<std::string> trimmedLines(const fs::path& path) {
    std::ifstream in(path);
    std::set<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        const size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos) lines.insert(line.substr(start));
    }
    return lines;
}

TEST(PluginLines, ReadmeQuotesEveryLineOfEveryFile) {
    const fs::path source = PARLANDO_SOURCE_DIR;
    const std::set<std::string> readme = trimmedLines(source / "README.md");
    int files = 0;
    for (const fs::directory_entry& file : fs::directory_iterator(source / "release/plugin-lines")) {
        ++files;
        for (const std::string& line : trimmedLines(file.path()))
            EXPECT_TRUE(readme.count(line)) << file.path().filename() << ": " << line;
    }
    EXPECT_EQ(files, 4);
}

// Every line names the module at the one place it has on the storage it is on.
TEST(PluginLines, EachLineNamesTheModulesOnePlace) {
    const fs::path source = PARLANDO_SOURCE_DIR;
    for (const fs::directory_entry& file : fs::directory_iterator(source / "release/plugin-lines"))
        for (const std::string& line : trimmedLines(file.path()))
            EXPECT_TRUE(line.find("ms0:/SEPLUGINS/parlando.prx") != std::string::npos ||
                        line.find("ef0:/SEPLUGINS/parlando.prx") != std::string::npos)
                << file.path().filename() << ": " << line;
}

}  // namespace
