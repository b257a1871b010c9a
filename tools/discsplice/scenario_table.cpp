#include "scenario_table.h"

#include <fstream>

#include "code_page.h"
#include "failure.h"
#include "messages.h"

namespace discsplice {
namespace {

constexpr std::uint64_t MaxScenarioBytes = 0xFFFFFFFF;

// Nothing when the file cannot be opened or measured. A read that ends early leaves zeros behind it.
std::optional<std::vector<std::uint8_t>> readScenarioFile(const std::filesystem::path& path,
                                                          const std::string& name) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    if (file.fail() || end < 0) return std::nullopt;
    if (static_cast<std::uint64_t>(end) > MaxScenarioBytes) {
        throw Failure(std::string(messages::ScnFileTooLarge) + name);
    }
    std::vector<std::uint8_t> contents(static_cast<std::size_t>(end), 0);
    file.seekg(0);
    file.read(reinterpret_cast<char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
    return contents;
}

}  // namespace

ScenarioTable collectScenarioFiles(const std::filesystem::path& folder, std::ostream& out) {
    ScenarioTable table;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        if (!it->is_regular_file(statusError)) continue;
        // Keys and messages are in the code page; a name it cannot spell is passed over like a
        // file that cannot be opened, so it is never taken for another file's name.
        const std::optional<std::string> name = code_page::exactNarrow(it->path().filename());
        if (!name) continue;
        auto contents = readScenarioFile(it->path(), *name);
        if (!contents) continue;
        table.try_emplace(*name, ScenarioEntry{std::move(*contents), std::nullopt, 0, false});
        printLine(out, messages::ScnFileFound, *name);
    }
    return table;
}

}  // namespace discsplice
