/*
 * Builds one pack front to back: room for the header area is skipped, the clips are appended one
 * after another, and the index goes in last. The pack is not sought between clips, so the running
 * offset has to match the descriptor's own position, and addClip advances it by exactly the bytes
 * copied. Any failure prints a line, returns false and abandons the pack, whose descriptor
 * PackOutput closes.
 */
#include "pack_writer.h"

#include <vector>

#include "clip_copy.h"
#include "code_page.h"
#include "file_io.h"
#include "pack_index.h"

namespace cliphoard {
namespace {

constexpr size_t ProgressStep = 1000;

struct PackOutput {
    std::string name;
    file_io::Descriptor file;
    // Allocated once per pack and reused for every clip.
    std::vector<char> buffer = std::vector<char>(CopyBufferSize);
};

bool writeFailed(const PackOutput& pack, std::ostream& out) {
    out << "Error, could not write " << pack.name << std::endl;
    return false;
}

bool addClip(PackOutput& pack, const NativePath& path, uint32_t voiceId, uint64_t& offset,
             PackIndex& index, std::ostream& out) {
    std::optional<file_io::OpenedFile> clip =
        file_io::openRegularFile(path.c_str(), file_io::Access::Read);
    if (!clip) {
        out << "Error, could not open " << code_page::displayNarrow(path) << std::endl;
        return false;
    }
    // Checked before anything is copied, so a clip too large is never written.
    if (!clipFitsInPack(offset, clip->size)) {
        out << "Error, could not create a file larger than 4GB!" << std::endl;
        return false;
    }
    switch (copyClip(clip->file.get(), pack.file.get(), clip->size, pack.buffer)) {
    case CopyResult::ReadFailed:
        out << "Error, could not read " << code_page::displayNarrow(path) << std::endl;
        return false;
    case CopyResult::WriteFailed:
        return writeFailed(pack, out);
    case CopyResult::Copied:
        break;
    }
    // Both casts keep the value, because clipFitsInPack held offset and size to 32 bits. Clips of
    // 100 and 50 bytes starting at offset S are indexed at S and S + 100.
    index.add({voiceId, static_cast<uint32_t>(offset), static_cast<uint32_t>(clip->size)});
    offset += clip->size;
    return true;
}

}  // namespace

bool writePack(const std::string& formatTag, const ClipList& clips, std::ostream& out) {
    PackOutput pack;
    pack.name = formatTag + ".pak";
    out << "Creating " << pack.name << ", files: " << clips.size() << std::endl;
    // Tested before createFile, so a list that is too long creates no file.
    if (clips.size() > parlando::MaxVoicePackEntries) {
        out << "Error, could not create pack with over " << parlando::MaxVoicePackEntries
            << " files!" << std::endl;
        return false;
    }
    pack.file = file_io::createFile(pack.name);
    if (!pack.file.valid()) {
        out << "Error, could not create " << pack.name << std::endl;
        return false;
    }
    const auto count = static_cast<uint32_t>(clips.size());
    PackIndex index(formatTag, count);
    // The header area is left as a hole and written last.
    uint64_t offset = parlando::voicePackClipStart(count);
    size_t written = 0;
    if (!file_io::seekTo(pack.file.get(), offset)) return writeFailed(pack, out);
    for (const auto& [voiceId, path] : clips) {
        if (!addClip(pack, path, voiceId, offset, index, out)) return false;
        if (++written % ProgressStep == 0) out << written << " files done." << std::endl;
    }
    // Closed here rather than by the destructor, which would drop a failure reported only on
    // closing.
    if (!index.write(pack.file.get()) || !pack.file.close()) return writeFailed(pack, out);
    return true;
}

}  // namespace cliphoard
