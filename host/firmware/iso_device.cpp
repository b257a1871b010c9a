// disc0 served from an ISO 9660 image, read-only, as the handheld's UMD file system does:
// names match without letter case and without the ";1" version suffix, and the raw form
// "sce_lbn0x<sector>_size0x<bytes>" opens a run of sectors directly.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "io_device.h"
#include "io_errors.h"

namespace standin {
namespace {

constexpr uint32_t SectorBytes = 2048;
constexpr uint32_t PrimaryDescriptorSector = 16;

struct Extent {
    uint32_t sector;
    uint32_t size;
    bool directory;
};

uint32_t littleEndian32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

std::string comparable(std::string name) {
    name = name.substr(0, name.find(';'));
    if (!name.empty() && name.back() == '.') name.pop_back();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

std::optional<Extent> rawSectors(const std::string& name) {
    unsigned sector = 0, size = 0;
    char tail = 0;
    if (std::sscanf(name.c_str(), "sce_lbn0x%x_size0x%x%c", &sector, &size, &tail) != 2) return std::nullopt;
    return Extent{sector, size, false};
}

class Image {
public:
    explicit Image(const std::string& path) : file_(path, std::ios::binary) {}

    bool read(uint64_t position, void* data, uint32_t size, uint32_t& got) {
        std::lock_guard guard(lock_);
        file_.clear();
        file_.seekg(std::streamoff(position));
        file_.read(static_cast<char*>(data), size);
        got = uint32_t(file_.gcount());
        return !file_.bad();
    }

    std::vector<uint8_t> sectors(uint32_t sector, uint32_t size) {
        std::vector<uint8_t> bytes(size);
        uint32_t got = 0;
        read(uint64_t(sector) * SectorBytes, bytes.data(), size, got);
        bytes.resize(got);
        return bytes;
    }

    bool isOpen() const { return file_.is_open(); }

private:
    std::mutex lock_;
    std::ifstream file_;
};

class ImageFile final : public OpenFile {
public:
    ImageFile(std::shared_ptr<Image> image, Extent extent) : image_(std::move(image)), extent_(extent) {}

    int64_t read(void* data, uint32_t size) override {
        if (position_ >= extent_.size) return 0;
        const uint32_t wanted = uint32_t(std::min<uint64_t>(size, extent_.size - position_));
        uint32_t got = 0;
        if (!image_->read(uint64_t(extent_.sector) * SectorBytes + position_, data, wanted, got)) return ErrorIo;
        position_ += got;
        return got;
    }

    int64_t write(const void*, uint32_t) override { return ErrorBadDescriptor; }

    int64_t seek(int64_t offset, int whence) override {
        const int64_t base = whence == 0 ? 0 : whence == 1 ? int64_t(position_) : int64_t(extent_.size);
        if (base + offset < 0) return -1;
        position_ = uint64_t(base + offset);
        return int64_t(position_);
    }

private:
    std::shared_ptr<Image> image_;
    Extent extent_;
    uint64_t position_ = 0;
};

class IsoDevice final : public IoDevice {
public:
    IsoDevice(std::shared_ptr<Image> image, Extent root) : image_(std::move(image)), root_(root) {}

    std::unique_ptr<OpenFile> openFile(const PathParts& path, int flags, int& error) override {
        if (flags & FlagWrite) {
            error = ErrorReadOnlyDevice;
            return nullptr;
        }
        std::optional<Extent> extent = path.size() == 1 ? rawSectors(path[0]) : std::nullopt;
        if (!extent) extent = find(path);
        if (!extent || extent->directory) {
            error = ErrorFileNotFound;
            return nullptr;
        }
        return std::make_unique<ImageFile>(image_, *extent);
    }

    bool isDirectory(const PathParts& path) override {
        const std::optional<Extent> extent = find(path);
        return extent && extent->directory;
    }

private:
    std::optional<Extent> find(const PathParts& path) {
        Extent current = root_;
        for (const std::string& part : path) {
            if (!current.directory) return std::nullopt;
            const std::optional<Extent> next = findInDirectory(current, comparable(part));
            if (!next) return std::nullopt;
            current = *next;
        }
        return current;
    }

    // Records never cross a sector boundary; a zero length byte pads to the next sector.
    std::optional<Extent> findInDirectory(const Extent& directory, const std::string& name) {
        const std::vector<uint8_t> bytes = image_->sectors(directory.sector, directory.size);
        size_t at = 0;
        while (at < bytes.size()) {
            const uint8_t length = bytes[at];
            if (length == 0) {
                at = (at / SectorBytes + 1) * SectorBytes;
                continue;
            }
            if (length < 34 || at + length > bytes.size()) return std::nullopt;
            const uint8_t* record = bytes.data() + at;
            const uint8_t nameLength = record[32];
            if (33u + nameLength <= length && nameLength > 0 && record[33] > 1) {
                const std::string recordName(reinterpret_cast<const char*>(record + 33), nameLength);
                if (comparable(recordName) == name)
                    return Extent{littleEndian32(record + 2), littleEndian32(record + 10), (record[25] & 2) != 0};
            }
            at += length;
        }
        return std::nullopt;
    }

    std::shared_ptr<Image> image_;
    Extent root_;
};

}  // namespace

std::unique_ptr<IoDevice> isoImageDevice(const std::string& imagePath) {
    auto image = std::make_shared<Image>(imagePath);
    if (!image->isOpen()) return nullptr;
    const std::vector<uint8_t> descriptor = image->sectors(PrimaryDescriptorSector, SectorBytes);
    if (descriptor.size() < SectorBytes || descriptor[0] != 1 || std::memcmp(descriptor.data() + 1, "CD001", 5) != 0)
        return nullptr;
    const uint8_t* rootRecord = descriptor.data() + 156;
    const Extent root{littleEndian32(rootRecord + 2), littleEndian32(rootRecord + 10), true};
    return std::make_unique<IsoDevice>(std::move(image), root);
}

}  // namespace standin
