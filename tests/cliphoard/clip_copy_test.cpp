// Copying a clip in the kernel and through the buffer where the kernel stops, with the kernel
// call replaced by ones that refuse, copy in short pieces, or meet a clip that ends early.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "clip_copy.h"
#include "cliphoard_run.h"

namespace cliphoard_test {
namespace {

using cliphoard::CopyResult;
using cliphoard::KernelCopy;

// Runs copyClip with the kernel call passed in, so that refusals, short copies and a shrunken clip
// can be staged on real files. Each case opens the clip, copies it into a pack behind a gap of
// PackStart bytes and compares the result code, and after success the bytes too. The replaced
// calls share one counter, which shows that the kernel way was tried at all. The second test
// leaves that argument out and tells failed writes from failed reads.
constexpr size_t ClipSize = 100003;
constexpr size_t PackStart = 20;  // the pack's position when the clip's copy begins

// The returned function keeps the pointer, so the counter must outlive it.
KernelCopy counting(int* calls) {
    return [calls](int in, int out, size_t length) {
        ++*calls;
        return file_io::kernelCopy(in, out, length);
    };
}

KernelCopy refusing(int error, int* calls) {
    return [error, calls](int, int, size_t) -> long long {
        ++*calls;
        errno = error;
        return -1;
    };
}

// Copies at most `piece` bytes a call for `pieces` calls, then refuses as across file systems.
KernelCopy shortPiecesThenRefusing(size_t piece, int pieces, int* calls) {
    return [piece, pieces, calls](int in, int out, size_t length) -> long long {
        // The calls that succeed really move both file positions, so after five pieces of 4097
        // bytes the buffer has to go on at byte 20485 of the clip, not from its start.
        if (++*calls > pieces) {
            errno = EXDEV;
            return -1;
        }
        return file_io::kernelCopy(in, out, std::min(length, piece));
    };
}

struct CopyCase {
    const char* name;
    KernelCopy copy;
    size_t claimedSize;  // the size measured at open; more than the clip holds when it shrank
    CopyResult expected;
};

TEST(CliphoardClipCopy, KernelCopiesWhatItCanAndTheBufferTheRest) {
    ScratchFolder scratch;
    const std::string bytes = clipBytes(7, ClipSize);
    const fs::path clipPath = scratch.clips() / "v1.at3";
    writeFile(clipPath, bytes);
    int calls = 0;
    // In 4097-byte pieces the clip takes 24 full calls and one of 1675 bytes, well under the 1000
    // allowed, so the case that runs to the end meets no refusal.
    const std::vector<CopyCase> cases = {
        {"kernel copy", counting(&calls), ClipSize, CopyResult::Copied},
        {"refused across file systems", refusing(EXDEV, &calls), ClipSize, CopyResult::Copied},
        {"refused for the file type", refusing(EINVAL, &calls), ClipSize, CopyResult::Copied},
        {"no such call", refusing(ENOSYS, &calls), ClipSize, CopyResult::Copied},
        {"not supported", refusing(EOPNOTSUPP, &calls), ClipSize, CopyResult::Copied},
        {"short pieces, then refused", shortPiecesThenRefusing(4097, 5, &calls), ClipSize,
         CopyResult::Copied},
        {"short pieces to the end", shortPiecesThenRefusing(4097, 1000, &calls), ClipSize,
         CopyResult::Copied},
        {"clip shrank, kernel copy", counting(&calls), ClipSize + 1, CopyResult::ReadFailed},
        {"clip shrank, refused", refusing(EXDEV, &calls), ClipSize + 1, CopyResult::ReadFailed},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        calls = 0;
        std::optional<file_io::OpenedFile> clip =
            file_io::openRegularFile(clipPath.c_str(), file_io::Access::Read);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->size, ClipSize);
        const fs::path packPath = scratch.work() / "at3.pak";
        file_io::Descriptor pack = file_io::createFile(packPath.string());
        ASSERT_TRUE(file_io::seekTo(pack.get(), PackStart));
        std::vector<char> buffer(4096);  // small, so the buffer's path takes many rounds

        EXPECT_EQ(cliphoard::copyClip(clip->file.get(), pack.get(), c.claimedSize, buffer, c.copy),
                  c.expected);
        ASSERT_TRUE(pack.close());
        if (c.expected == CopyResult::Copied) {
            // Seeking past the end of an empty pack leaves a gap that reads as zeros, so this
            // checks both the clip's bytes and their place.
            EXPECT_EQ(readFile(packPath), std::string(PackStart, '\0') + bytes);
        }
        EXPECT_GT(calls, 0);
    }
}

TEST(CliphoardClipCopy, FailuresAreToldApart) {
    ScratchFolder scratch;
    const fs::path clipPath = scratch.clips() / "v1.at3";
    writeFile(clipPath, clipBytes(7, ClipSize));
    std::vector<char> buffer(cliphoard::CopyBufferSize);
    {
        SCOPED_TRACE("pack on a full device");
        std::optional<file_io::OpenedFile> clip =
            file_io::openRegularFile(clipPath.c_str(), file_io::Access::Read);
        ASSERT_TRUE(clip);
        // /dev/full can be opened but fails writes with ENOSPC, so the clip reads well and the
        // pack is what fails.
        file_io::Descriptor full(open("/dev/full", O_WRONLY | O_CLOEXEC));
        EXPECT_EQ(cliphoard::copyClip(clip->file.get(), full.get(), clip->size, buffer),
                  CopyResult::WriteFailed);
    }
    {
        SCOPED_TRACE("clip that cannot be read");
        // Opening for writing alone makes reads fail whichever user runs the test; without O_TRUNC
        // the clip keeps its bytes.
        file_io::Descriptor unreadable(
            open(clipPath.c_str(), O_WRONLY | O_CLOEXEC));
        file_io::Descriptor pack = file_io::createFile((scratch.work() / "at3.pak").string());
        EXPECT_EQ(cliphoard::copyClip(unreadable.get(), pack.get(), ClipSize, buffer),
                  CopyResult::ReadFailed);
    }
}

}  // namespace
}  // namespace cliphoard_test
