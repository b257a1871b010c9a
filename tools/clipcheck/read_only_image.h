// A disc image opened for reading only, for discsplice's readers of its structures.
#pragma once

#include <filesystem>
#include <memory>

#include "image_stream.h"

namespace clipcheck {

// Nothing when the file is missing, unreadable or no regular file.
std::unique_ptr<discsplice::ImageStream> openImageForReading(const std::filesystem::path& path);

}  // namespace clipcheck
