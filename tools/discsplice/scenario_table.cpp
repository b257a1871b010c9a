#include "scenario_table.h"

#include "code_page.h"
#include "failure.h"
#include "file_io.h"
#include "messages.h"

namespace discsplice {
namespace {

constexpr std::uint64_t MaxScenarioBytes = 0xFFFFFFFF;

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
        const std::optional<file_io::OpenedFile> file =
            file_io::openRegularFile(it->path().c_str(), file_io::Access::Read);
        if (!file) continue;
        if (file->size > MaxScenarioBytes) throw Failure(std::string(messages::ScnFileTooLarge) + *name);
        table.try_emplace(*name, ScenarioEntry{it->path(), static_cast<std::uint32_t>(file->size), std::nullopt, 0, false});
        printLine(out, messages::ScnFileFound, *name);
    }
    return table;
}

}  // namespace discsplice
