// disc0 served from an ISO 9660 image, read-only, as the handheld's UMD file system does:
// names match without letter case and without the ";1" version suffix, and the raw form
// "sce_lbn0x<sector>_size0x<bytes>" opens a run of sectors directly.
//
// The image is checked whole when it is mounted: every folder and file must lie inside it, so
// no size read from it can make the stand-in read or allocate beyond the image. A raw run past
// the image's end is not found.
#define _FILE_OFFSET_BITS 64

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/little_endian.h"
#include "firmware/io_device.h"
#include "firmware/io_errors.h"

namespace standin {
namespace {

constexpr uint32_t SectorBytes = 2048;
constexpr uint32_t PrimaryDescriptorSector = 16;
constexpr uint32_t RootRecordOffset = 156;
constexpr uint32_t MinimumRecordBytes = 34;

struct Extent {
    uint32_t sector;
    uint32_t size;
    bool directory;
};

using parlando::readU32;

Extent extentOf(const uint8_t* record) {
    return Extent{readU32(record + 2), readU32(record + 10), (record[25] & 2) != 0};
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
    Image(int fd, uint64_t size) : fd_(fd), size_(size) {}
    ~Image() { ::close(fd_); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    bool read(uint64_t position, void* data, uint32_t size, uint32_t& got) {
        got = 0;
        while (got < size) {
            const ssize_t n = ::pread(fd_, static_cast<char*>(data) + got, size - got, off_t(position + got));
            if (n < 0) return false;
            if (n == 0) break;
            got += uint32_t(n);
        }
        return true;
    }

    bool holds(const Extent& extent) const { return uint64_t(extent.sector) * SectorBytes + extent.size <= size_; }
    uint64_t size() const { return size_; }

private:
    int fd_;
    uint64_t size_;
};

// Calls `visit(name, extent)` for each named record of a folder, one sector at a time: records
// never cross a sector boundary, and a zero length byte pads to the next one. A broken record
// ends the folder. Stops early when `visit` returns true.
template <typename Visit>
void forEachRecord(Image& image, const Extent& folder, Visit visit) {
    uint8_t sector[SectorBytes];
    for (uint32_t start = 0; start < folder.size; start += SectorBytes) {
        uint32_t got = 0;
        const uint32_t wanted = std::min(SectorBytes, folder.size - start);
        if (!image.read(uint64_t(folder.sector) * SectorBytes + start, sector, wanted, got)) return;
        for (uint32_t at = 0; at < got && sector[at] != 0; at += sector[at]) {
            const uint8_t length = sector[at];
            if (length < MinimumRecordBytes || at + length > got) return;
            const uint8_t* record = sector + at;
            const uint8_t nameLength = record[32];
            if (33u + nameLength > length || nameLength == 0 || record[33] <= 1) continue;  // ".", ".."
            if (visit(std::string(reinterpret_cast<const char*>(record + 33), nameLength), extentOf(record))) return;
        }
    }
}

std::string outsideTheImage(const std::string& what, const Extent& extent, const Image& image) {
    return what + " (sector " + std::to_string(extent.sector) + ", " + std::to_string(extent.size) +
           " bytes) runs past the image's end (" + std::to_string(image.size()) + " bytes)";
}

// Empty when every folder and file lies inside the image. Each folder is walked once, and all of
// them together may claim no more bytes than the image holds, so a record that points back at
// its own folder, or many records on one huge run, cannot make the walk endless or quadratic.
std::string checkTree(Image& image, const Extent& root) {
    if (!image.holds(root)) return outsideTheImage("the root folder", root, image);
    std::vector<std::pair<std::string, Extent>> folders{{"", root}};
    std::set<uint32_t> walked{root.sector};
    uint64_t folderBytes = root.size;
    std::string why;
    while (!folders.empty() && why.empty()) {
        const std::string path = folders.back().first;
        const Extent folder = folders.back().second;
        folders.pop_back();
        forEachRecord(image, folder, [&](const std::string& name, const Extent& extent) {
            const std::string child = path + name.substr(0, name.find(';'));
            if (!image.holds(extent)) {
                why = outsideTheImage(child, extent, image);
            } else if (extent.directory && walked.insert(extent.sector).second) {
                folderBytes += extent.size;
                if (folderBytes > image.size()) why = "its folders claim more bytes than the image holds";
                folders.push_back({child + "/", extent});
            }
            return !why.empty();
        });
    }
    return why;
}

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
        if (!extent || extent->directory || !image_->holds(*extent)) {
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
            const std::string wanted = comparable(part);
            std::optional<Extent> next;
            forEachRecord(*image_, current, [&](const std::string& name, const Extent& extent) {
                if (comparable(name) == wanted) next = extent;
                return next.has_value();
            });
            if (!next) return std::nullopt;
            current = *next;
        }
        return current;
    }

    std::shared_ptr<Image> image_;
    Extent root_;
};

// The image opened without blocking, so that a FIFO or a device node is refused, not waited on.
std::shared_ptr<Image> openImage(const std::string& imagePath, std::string& why) {
    const int fd = ::open(imagePath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("it cannot be opened: ") + std::strerror(errno);
        return nullptr;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        why = "it is neither a folder nor a regular file";
        return nullptr;
    }
    return std::make_shared<Image>(fd, uint64_t(status.st_size));
}

}  // namespace

std::unique_ptr<IoDevice> isoImageDevice(const std::string& imagePath, std::string& why) {
    std::shared_ptr<Image> image = openImage(imagePath, why);
    if (!image) return nullptr;
    uint8_t descriptor[SectorBytes];
    uint32_t got = 0;
    if (!image->read(uint64_t(PrimaryDescriptorSector) * SectorBytes, descriptor, SectorBytes, got) ||
        got < SectorBytes || descriptor[0] != 1 || std::memcmp(descriptor + 1, "CD001", 5) != 0) {
        why = "it is not an ISO 9660 image";
        return nullptr;
    }
    const Extent root{readU32(descriptor + RootRecordOffset + 2),
                      readU32(descriptor + RootRecordOffset + 10), true};
    why = checkTree(*image, root);
    if (!why.empty()) return nullptr;
    return std::make_unique<IsoDevice>(std::move(image), root);
}

}  // namespace standin
