/*
 * Adapts an opened regular file to discsplice's ImageStream, with writes refused, so its readers
 * can work on an image without changing it.
 */
#include "read_only_image.h"

#include "file_io.h"

namespace clipcheck {
namespace {

class ReadOnlyImage final : public discsplice::ImageStream {
public:
    explicit ReadOnlyImage(file_io::OpenedFile opened) : file_(std::move(opened.file)), size_(opened.size) {}

    bool length(std::uint64_t& bytes) override {
        bytes = size_;
        return true;
    }
    bool seek(std::uint64_t position) override { return file_io::seekTo(file_.get(), position); }
    bool read(std::uint8_t* bytes, std::size_t count) override {
        // A short read is a failure: asking for 100 bytes with 60 left gives false.
        return file_io::readUpTo(file_.get(), bytes, count) == static_cast<long long>(count);
    }
    bool write(const std::uint8_t*, std::size_t) override { return false; }
    // Succeeds because no write is ever accepted, so nothing waits to be flushed.
    bool sync() override { return true; }
    bool close() override { return file_.close(); }

private:
    file_io::Descriptor file_;
    std::uint64_t size_;
};

}  // namespace

std::unique_ptr<discsplice::ImageStream> openImageForReading(const std::filesystem::path& path) {
    std::optional<file_io::OpenedFile> opened = file_io::openRegularFile(path.c_str(), file_io::Access::Read);
    if (!opened) return nullptr;
    // The descriptor moves into the stream, which owns it from here on.
    return std::make_unique<ReadOnlyImage>(std::move(*opened));
}

}  // namespace clipcheck
