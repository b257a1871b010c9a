// Copying one clip into the pack: inside the kernel where the system can, through the copy
// buffer for whatever the kernel leaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "file_io.h"

namespace cliphoard {

inline constexpr size_t CopyBufferSize = 1048576;

enum class CopyResult { Copied, ReadFailed, WriteFailed };

// Shaped like file_io::kernelCopy, which it is outside tests.
using KernelCopy = std::function<long long(int in, int out, size_t length)>;

// Copies exactly `size` bytes from the clip's position to the pack's.
CopyResult copyClip(int clip, int pack, uint64_t size, std::vector<char>& buffer,
                    const KernelCopy& copyInKernel = file_io::kernelCopy);

}  // namespace cliphoard
