/*
 * Backs the image stream with an open file. The opener checks the file first and then moves its
 * descriptor into the stream, which owns it from there on. Reads and writes share the descriptor's
 * position, so the last seek decides where the next one lands.
 */
#include "image_stream.h"

#include "file_io.h"

namespace discsplice {
namespace {

class FileImageStream final : public ImageStream {
public:
    explicit FileImageStream(file_io::OpenedFile opened) : file_(std::move(opened.file)), length_(opened.size) {}

    // Measured when opened; the run tracks every length change itself.
    bool length(std::uint64_t& bytes) override {
        bytes = length_;
        return true;
    }

    bool seek(std::uint64_t position) override { return file_io::seekTo(file_.get(), position); }

    bool read(std::uint8_t* bytes, std::size_t count) override {
        // A short count means the file ended early and is a failure here, just like -1.
        return file_io::readUpTo(file_.get(), bytes, count) == static_cast<long long>(count);
    }

    bool write(const std::uint8_t* bytes, std::size_t count) override {
        return file_io::writeAll(file_.get(), bytes, count);
    }

    bool sync() override { return file_io::syncFile(file_.get()); }

    // Dropping the stream closes the file as well, but only this call reports whether closing
    // succeeded.
    bool close() override { return file_.close(); }

private:
    file_io::Descriptor file_;
    std::uint64_t length_;
};

}  // namespace

std::unique_ptr<ImageStream> openImageFile(const std::filesystem::path& path) {
    std::optional<file_io::OpenedFile> opened = file_io::openRegularFile(path.c_str(), file_io::Access::ReadWrite);
    if (!opened) return nullptr;
    return std::make_unique<FileImageStream>(std::move(*opened));
}

}  // namespace discsplice
