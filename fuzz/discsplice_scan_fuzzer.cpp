// discsplice's scans on arbitrary bytes: the same bytes serve as a whole image, whose volume
// descriptors and directory trees are walked, as the file list and as an mc1 file. Every result
// must stay inside what the bytes hold.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "directory_tree.h"
#include "disc_image.h"
#include "failure.h"
#include "file_list.h"
#include "mc1_file.h"
#include "volume_descriptors.h"

namespace {

[[noreturn]] void fail(const char* reason) {
    std::fprintf(stderr, "fuzz check failed: %s\n", reason);
    std::abort();
}

void check(bool holds, const char* reason) {
    if (!holds) fail(reason);
}

class BytesImage final : public discsplice::ImageStream {
public:
    explicit BytesImage(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool length(std::uint64_t& bytes) override {
        bytes = bytes_.size();
        return true;
    }
    bool seek(std::uint64_t position) override {
        position_ = position;
        return true;
    }
    bool read(std::uint8_t* bytes, std::size_t count) override {
        check(position_ + count <= bytes_.size(), "a read past the end of the image");
        std::memcpy(bytes, bytes_.data() + position_, count);
        position_ += count;
        return true;
    }
    bool write(const std::uint8_t*, std::size_t) override { fail("a scan wrote"); }
    bool sync() override { return true; }
    bool close() override { return true; }

private:
    std::span<const std::uint8_t> bytes_;
    std::uint64_t position_ = 0;
};

void scanTrees(std::span<const std::uint8_t> bytes) {
    discsplice::DiscImage image(std::make_unique<BytesImage>(bytes));
    const discsplice::VolumeDescriptors descriptors = discsplice::readVolumeDescriptors(image);
    check(descriptors.end * 2048 <= std::max<std::size_t>(bytes.size(), 16 * 2048), "descriptors end past the image");
    try {
        const discsplice::DirectoryTrees trees = discsplice::readDirectoryTrees(image, descriptors);
        for (const discsplice::Extent& extent : trees.taken) check(extent.start <= extent.end, "an extent ending before it starts");
        check(!trees.fileList || (trees.fileList->sector != 0 && trees.fileList->length != 0), "an empty file list found");
    } catch (const discsplice::Failure&) {
        // A tree that cannot be read whole.
    }
}

std::set<std::string, std::less<>> scanList(std::span<const std::uint8_t> list) {
    const discsplice::ExtensionNumbers numbers = discsplice::readExtensionNumbers(list);
    for (const std::uint32_t number : {numbers.bin, numbers.mc1})
        check(number == 0 || number * 4 + 4 <= list.size(), "an extension slot past the list");
    std::set<std::string, std::less<>> names;
    for (const discsplice::FileRecord& record : discsplice::readRecords(list)) {
        check(record.offset + discsplice::RecordBytes <= list.size(), "a record past the list");
        check(record.name.size() <= discsplice::RecordNameBytes, "a record name longer than its field");
        check(record.extension != 0 && record.sector <= 0xFFFFFF, "a record with no extension or a wide sector");
        names.insert(record.name + ".bin");
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    scanTrees(bytes);
    std::set<std::string, std::less<>> names = scanList(bytes);
    names.insert({"a.bin", "b.bin", ""});
    std::vector<std::uint8_t> mc1(bytes.begin(), bytes.end());
    discsplice::markMc1Entries(mc1, names);
    for (std::size_t i = 0; i < size; ++i) {
        check(mc1[i] == data[i] || (mc1[i] == '_' && i >= 16 && (i - 16) % 32 == 0), "marking changed another byte");
    }
    return 0;
}
