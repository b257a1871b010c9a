// A memory stick held in memory for the fuzz targets: files are byte vectors, so each input costs
// no host file system work. Mounted once as "ms0" on a firmware that is reset once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzing {

// Resets the firmware, mounts an empty memory stick; later calls only empty the stick.
void freshStick();
// Path below "ms0:/", as "PSP/parlando/parlando.ini".
void putFile(const std::string& path, const uint8_t* data, size_t size);
void putFile(const std::string& path, const std::vector<uint8_t>& bytes);
// Empty when there is no such file.
std::vector<uint8_t> fileBytes(const std::string& path);

// Stops the process at once with the reason on standard error: libFuzzer keeps the input.
[[noreturn]] void fail(const char* reason);
inline void check(bool holds, const char* reason) {
    if (!holds) fail(reason);
}

}  // namespace fuzzing
