#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "file_io.h"
#include "scenario_table.h"

namespace discsplice {

// A scenario file's bytes, read again a chunk at a time whenever its copy is compared or written,
// so no run holds a whole file. Exactly the listed size comes out: bytes that a file has lost since
// it was listed read as zeros, bytes it has gained are left alone.
class ScenarioReader {
public:
    // Throws Failure when the file can no longer be opened as a regular file.
    ScenarioReader(const ScenarioEntry& entry, const std::string& name);

    // Fills the front of chunk with the next bytes; returns how many, 0 once the listed size is out.
    std::size_t next(std::span<std::uint8_t> chunk);

private:
    file_io::Descriptor file_;
    std::string name_;
    std::uint64_t left_ = 0;
    bool ended_ = false;
};

}  // namespace discsplice
