/*
 * Opens the scenario file afresh and hands out the size its entry lists, in order; left_ counts
 * the bytes still owed and ended_ stops further reads.
 */
#include "scenario_reader.h"

#include <algorithm>

#include "failure.h"
#include "messages.h"

namespace discsplice {

ScenarioReader::ScenarioReader(const ScenarioEntry& entry, const std::string& name)
    : name_(name), left_(entry.size) {
    std::optional<file_io::OpenedFile> opened = file_io::openRegularFile(entry.path.c_str(), file_io::Access::Read);
    if (!opened) throw Failure(std::string(messages::ReadScnFileFailed) + name_);
    file_ = std::move(opened->file);
}

std::size_t ScenarioReader::next(std::span<std::uint8_t> chunk) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), left_));
    std::size_t got = 0;
    if (!ended_) {
        const long long read = file_io::readUpTo(file_.get(), chunk.data(), count);
        if (read < 0) throw Failure(std::string(messages::ReadScnFileFailed) + name_);
        got = static_cast<std::size_t>(read);
        // readUpTo comes back short only at the end of the file. If 100 of 300 bytes arrive, the
        // other 200 become zeros and left_ still drops by 300.
        ended_ = got < count;
    }
    std::fill(chunk.begin() + static_cast<std::ptrdiff_t>(got), chunk.begin() + static_cast<std::ptrdiff_t>(count), 0);
    left_ -= count;
    return count;
}

}  // namespace discsplice
