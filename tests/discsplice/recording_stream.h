/*
 * Lets tests see which byte ranges a run writes and when it syncs and closes, which the finished
 * image cannot show. recordedRun calls the program's run function with an opener that wraps the
 * image file in a RecordingStream, and the stream appends to a log that recordedRun owns and
 * returns.
 */
#pragma once

// Whole runs in-process on an image file, with every write, sync and close of the image recorded.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "disc_checks.h"
#include "image_stream.h"
#include "run.h"

namespace disctest {

struct Operation {
    enum Kind { Write, Sync, Close } kind;
    ByteRange bytes;  // of a write
};

// Passes everything to the file and records each write, sync and close.
class RecordingStream final : public discsplice::ImageStream {
public:
    // The log is held by reference and must outlive the stream.
    RecordingStream(std::unique_ptr<ImageStream> file, std::vector<Operation>& log) : file_(std::move(file)), log_(log) {}
    bool length(std::uint64_t& bytes) override { return file_->length(bytes); }
    bool seek(std::uint64_t position) override {
        position_ = position;
        return file_->seek(position);
    }
    bool read(std::uint8_t* bytes, std::size_t count) override {
        // Reads move the position as well; without this, a write following a read would be logged
        // at the wrong place.
        position_ += count;
        return file_->read(bytes, count);
    }
    bool write(const std::uint8_t* bytes, std::size_t count) override {
        // Logged before the call as a half-open range, so a write that fails is recorded too.
        log_.push_back({Operation::Write, {position_, position_ + count}});
        position_ += count;
        return file_->write(bytes, count);
    }
    bool sync() override {
        log_.push_back({Operation::Sync, {}});
        return file_->sync();
    }
    bool close() override {
        log_.push_back({Operation::Close, {}});
        return file_->close();
    }

private:
    std::unique_ptr<ImageStream> file_;
    std::vector<Operation>& log_;
    std::uint64_t position_ = 0;
};

inline std::vector<Operation> recordedRun(const fs::path& image, const fs::path& scns) {
    std::vector<Operation> log;
    std::ostringstream out;
    const int status = discsplice::run({image.string(), scns.string()}, out, [&](const fs::path& path) {
        return std::make_unique<RecordingStream>(discsplice::openImageFile(path), log);
    });
    EXPECT_EQ(status, 0) << out.str();
    return log;
}

}  // namespace disctest
