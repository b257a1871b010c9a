#include "image_stream.h"

#include <fstream>

namespace discsplice {
namespace {

class FileImageStream final : public ImageStream {
public:
    explicit FileImageStream(const std::filesystem::path& path)
        : file_(path, std::ios::in | std::ios::out | std::ios::binary) {}

    bool isOpen() const { return file_.is_open(); }

    bool length(std::uint64_t& bytes) override {
        file_.seekg(0, std::ios::end);
        const std::streamoff end = file_.tellg();
        if (file_.fail() || end < 0) return false;
        bytes = static_cast<std::uint64_t>(end);
        return true;
    }

    bool seek(std::uint64_t position) override {
        file_.seekp(static_cast<std::streamoff>(position));
        return !file_.fail();
    }

    bool read(std::uint8_t* bytes, std::size_t count) override {
        file_.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(count));
        return !file_.fail() && file_.gcount() == static_cast<std::streamsize>(count);
    }

    bool write(const std::uint8_t* bytes, std::size_t count) override {
        file_.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
        return !file_.fail();
    }

    bool flush() override {
        file_.flush();
        return !file_.fail();
    }

    bool close() override {
        file_.close();
        return !file_.fail();
    }

private:
    std::fstream file_;
};

}  // namespace

std::unique_ptr<ImageStream> openImageFile(const std::filesystem::path& path) {
    auto stream = std::make_unique<FileImageStream>(path);
    if (!stream->isOpen()) return nullptr;
    return stream;
}

}  // namespace discsplice
