#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "disc_image.h"
#include "extent.h"
#include "volume_descriptors.h"

namespace discsplice {

struct FileListLocation {
    std::uint32_t sector = 0;
    std::uint32_t length = 0;
};

struct DirectoryTrees {
    // Every sector that a directory, a file, a path table or a continuation area of the volume takes.
    std::vector<Extent> taken;
    // From the directory record of "data.lst" that comes first in the image; nothing when there is
    // none, or when that record gives sector 0 or length 0.
    std::optional<FileListLocation> fileList;
};

// Walks the directory tree of every volume descriptor: the primary one, Joliet's and any other.
// Only the file identifiers of directory records are matched, never a Rock Ridge name or any other
// system use entry. Throws Failure when a directory or a continuation area does not lie whole in
// the image or holds a malformed record, so that a tree read only in part never leads to a write.
DirectoryTrees readDirectoryTrees(DiscImage& image, const VolumeDescriptors& descriptors);

}  // namespace discsplice
