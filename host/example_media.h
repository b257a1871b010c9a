// The built-in example: a memory stick and a disc laid out in host folders.
#pragma once

#include <filesystem>

namespace host {

struct ExampleMedia {
    std::filesystem::path memoryStick;
    std::filesystem::path disc;
    std::filesystem::path scenario;
};

// Writes the example under `folder`: the disc ID of `zero`, a WAV voice pack of spoken-like
// test tones in the game's folder on the memory stick, and a scenario of voiced and unvoiced
// pages that names them.
ExampleMedia writeExampleMedia(const std::filesystem::path& folder);

}  // namespace host
