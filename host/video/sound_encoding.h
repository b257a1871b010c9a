// The sound of a video, encoded on threads of its own. For a codec whose frames decode each on
// its own (AAC), the track is cut where it has been silent for a while and the pieces are encoded
// at the same time, each by an encoder of its own started in the silence before its cut: there
// every encoder codes nothing but zeros, so the packets of one piece follow those of the one
// before as a single encoder's would. A codec that carries state from frame to frame (Opus) is
// encoded in one piece.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <thread>
#include <memory>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace video {

// Interleaved stereo samples from frame `first` of the track on.
struct SoundBlock {
    std::vector<int16_t> samples;
    int64_t first;
};

class SoundEncoding {
public:
    // `first`: the opened encoder whose parameters the stream has; `open` makes another like it.
    // `write` takes the packets, in the track's order, from one thread at a time.
    SoundEncoding(AVCodecContext* first, std::function<AVCodecContext*()> open, std::function<void(AVPacket*)> write);
    ~SoundEncoding();  // unfinished: stops the encoders, writes nothing more
    SoundEncoding(const SoundEncoding&) = delete;
    SoundEncoding& operator=(const SoundEncoding&) = delete;

    // The next block, of the encoder's frame size but at the end. Throws what an encoder threw.
    void add(SoundBlock block);
    // Every piece encoded and written. Throws what an encoder threw.
    void finish();

    // Frames of silence on both sides of a cut, and the least length of a piece.
    static constexpr int64_t CutMargin = 4096;
    static constexpr int64_t LeastPiece = 48000 / 2;

private:
    struct Piece;
    void startPiece(int64_t from, int64_t keepFrom);
    void cut(int64_t at);
    void encodePiece(Piece& piece);
    void encodeBlock(Piece& piece, const SoundBlock& block);
    void receivePackets(Piece& piece);
    void pieceDone(Piece& piece);
    void fail();
    bool dropped();
    void rethrowFailure();
    void joinWritten();
    void stop(bool drop);

    AVCodecContext* firstEncoder_;
    std::function<AVCodecContext*()> open_;
    std::function<void(AVPacket*)> write_;
    const bool cuttable_;
    const size_t parallel_;

    std::list<std::unique_ptr<Piece>> pieces_;  // not yet joined, in the track's order
    Piece* current_ = nullptr;                  // the one that takes the blocks now
    int64_t silentFrames_ = 0;                  // at the end of what was added
    std::mutex mutex_;
    std::condition_variable pieceEnded_;
    size_t running_ = 0;
    std::exception_ptr failure_;
    bool dropped_ = false;
};

}  // namespace video
