#include "pack_writer.h"

#include <fstream>
#include <vector>

#include "clip_copy.h"
#include "code_page.h"
#include "pack_index.h"

namespace cliphoard {
namespace {

constexpr size_t ProgressStep = 1000;

struct PackOutput {
    std::string name;
    std::ofstream file;
    std::vector<char> buffer = std::vector<char>(CopyBufferSize);
};

bool addClip(PackOutput& pack, const std::filesystem::path& path, uint32_t voiceId,
             uint64_t& offset, PackIndex& index, std::ostream& out) {
    ClipFile clip;
    if (!openClip(path, clip)) {
        out << "Error, could not open " << code_page::displayNarrow(path) << '\n';
        return false;
    }
    // Checked before anything is copied, so a clip too large is never written.
    if (!clipFitsInPack(offset, clip.size)) {
        out << "Error, could not create a file larger than 4GB!\n";
        return false;
    }
    switch (copyClip(clip, pack.file, pack.buffer)) {
    case CopyResult::ReadFailed:
        out << "Error, could not read " << code_page::displayNarrow(path) << '\n';
        return false;
    case CopyResult::WriteFailed:
        out << "Error, could not write " << pack.name << '\n';
        return false;
    case CopyResult::Copied:
        break;
    }
    index.add({voiceId, static_cast<uint32_t>(offset), static_cast<uint32_t>(clip.size)});
    offset += clip.size;
    return true;
}

bool finishPack(PackOutput& pack, const PackIndex& index) {
    if (!index.write(pack.file)) return false;
    pack.file.close();
    return !pack.file.fail();
}

}  // namespace

bool writePack(const std::string& formatTag, const ClipList& clips, std::ostream& out) {
    PackOutput pack;
    pack.name = formatTag + ".pak";
    out << "Creating " << pack.name << ", files: " << clips.size() << '\n';
    if (clips.size() > parlando::MaxVoicePackEntries) {
        out << "Error, could not create pack with over " << parlando::MaxVoicePackEntries
            << " files!\n";
        return false;
    }
    pack.file.open(pack.name, std::ios::binary | std::ios::trunc);
    if (!pack.file) {
        out << "Error, could not create " << pack.name << '\n';
        return false;
    }
    const auto count = static_cast<uint32_t>(clips.size());
    PackIndex index(formatTag, count);
    // The header area is left as a hole and written last.
    uint64_t offset = parlando::voicePackClipStart(count);
    pack.file.seekp(static_cast<std::streamoff>(offset));
    size_t written = 0;
    for (const auto& [voiceId, path] : clips) {
        if (!addClip(pack, std::filesystem::path(path), voiceId, offset, index, out)) return false;
        if (++written % ProgressStep == 0) out << written << " files done.\n";
    }
    if (!finishPack(pack, index)) {
        out << "Error, could not write " << pack.name << '\n';
        return false;
    }
    return true;
}

}  // namespace cliphoard
