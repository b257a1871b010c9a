#include "clip_copy.h"

#include <algorithm>

namespace cliphoard {
namespace {

// The kernel copies at most about 2 GiB a call anyway; this also fits a 32-bit ssize_t.
constexpr uint64_t MaxKernelRequest = uint64_t{1} << 30;

// Bytes the kernel copied before it stopped. It stops where it refuses the pair (another file
// system, a device, no such call), where the clip ends early, and where a file fails: the
// buffer then goes on from the same positions and meets the same end or failure, which it can
// tell apart.
uint64_t copyWithKernel(int clip, int pack, uint64_t size, const KernelCopy& copyInKernel) {
    uint64_t done = 0;
    while (done < size) {
        const long long copied = copyInKernel(clip, pack, std::min(size - done, MaxKernelRequest));
        if (copied <= 0) break;
        done += static_cast<uint64_t>(copied);
    }
    return done;
}

CopyResult copyThroughBuffer(int clip, int pack, uint64_t left, std::vector<char>& buffer) {
    while (left > 0) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
        const long long got = file_io::readSome(clip, buffer.data(), chunk);
        // A clip that ends early would leave a wrong size in the index.
        if (got <= 0) return CopyResult::ReadFailed;
        if (!file_io::writeAll(pack, buffer.data(), static_cast<size_t>(got))) {
            return CopyResult::WriteFailed;
        }
        left -= static_cast<uint64_t>(got);
    }
    return CopyResult::Copied;
}

}  // namespace

CopyResult copyClip(int clip, int pack, uint64_t size, std::vector<char>& buffer,
                    const KernelCopy& copyInKernel) {
    const uint64_t done = copyWithKernel(clip, pack, size, copyInKernel);
    return copyThroughBuffer(clip, pack, size - done, buffer);
}

}  // namespace cliphoard
