/*
 * Backs the image stream interface with a real file descriptor. Both openers go through one helper
 * and differ only in the access they ask for; the resulting stream owns the descriptor and
 * forwards each operation to the file_io functions, reducing their results to success or failure.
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
        // A short read counts as failure too: 2048 bytes asked for with 2000 left gives 2000,
        // which is not equal, and an error gives -1.
        return file_io::readUpTo(file_.get(), bytes, count) == static_cast<long long>(count);
    }

    bool write(const std::uint8_t* bytes, std::size_t count) override {
        return file_io::writeAll(file_.get(), bytes, count);
    }

    bool sync() override { return file_io::syncFile(file_.get()); }

    // Closing here is the only way to learn of a failure, since the descriptor's destructor drops
    // the result.
    bool close() override { return file_.close(); }

private:
    file_io::Descriptor file_;
    std::uint64_t length_;
};

std::unique_ptr<ImageStream> openWith(const std::filesystem::path& path, file_io::Access access) {
    std::optional<file_io::OpenedFile> opened = file_io::openRegularFile(path.c_str(), access);
    if (!opened) return nullptr;
    return std::make_unique<FileImageStream>(std::move(*opened));
}

}  // namespace

std::unique_ptr<ImageStream> openImageFile(const std::filesystem::path& path) {
    return openWith(path, file_io::Access::ReadWrite);
}

std::unique_ptr<ImageStream> openImageFileForReading(const std::filesystem::path& path) {
    return openWith(path, file_io::Access::Read);
}

}  // namespace discsplice
