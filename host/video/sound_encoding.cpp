/*
 * Encodes stereo blocks on one thread per piece of the track and hands the packets on in order.
 * add queues blocks to the current piece; after enough silence, cut closes it and starts the next.
 * encodePiece collects a piece's packets on its thread, and pieceDone writes them once the earlier
 * pieces are out. mutex_ guards changes to the list of pieces, the running count and the first
 * failure, which add and finish rethrow to their caller.
 */
#include "video/sound_encoding.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "video/work_queue.h"

namespace video {
namespace {

// Blocks a piece may hold queued: a few pieces' worth, so that the game's thread runs ahead of
// the encoders while each piece is coded.
constexpr size_t QueuedBlocks = 1024;

float asFloat(int16_t sample) { return float(sample) / 32768.0f; }

void check(int result, const char* what) {
    if (result >= 0) return;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(result, text, sizeof text);
    throw std::runtime_error(std::string(what) + ": " + text);
}

bool silent(const SoundBlock& block) {
    return std::all_of(block.samples.begin(), block.samples.end(), [](int16_t s) { return s == 0; });
}

}  // namespace

struct SoundEncoding::Piece {
    AVCodecContext* encoder = nullptr;
    // The first piece borrows the caller's encoder, whose frame size cut still reads after that
    // piece is gone; only encoders from open_ are freed here.
    bool ownsEncoder = false;
    AVFrame* frame = nullptr;
    WorkQueue<SoundBlock> blocks{QueuedBlocks};
    int64_t from = 0;  // the track's frame its encoder starts at
    // The packets kept: those that start in [keepFrom, keepUntil). The end is set before the
    // blocks are closed.
    int64_t keepFrom = std::numeric_limits<int64_t>::min();
    int64_t keepUntil = std::numeric_limits<int64_t>::max();
    std::vector<AVPacket*> packets;
    bool done = false, written = false;
    std::thread thread;

    ~Piece() {
        for (AVPacket*& packet : packets) av_packet_free(&packet);
        av_frame_free(&frame);
        if (ownsEncoder) avcodec_free_context(&encoder);
    }
};

// hardware_concurrency may return 0 when the count is unknown; the clamp then allows two pieces at
// once.
SoundEncoding::SoundEncoding(AVCodecContext* first, std::function<AVCodecContext*()> open,
                             std::function<void(AVPacket*)> write)
    : firstEncoder_(first),
      open_(std::move(open)),
      write_(std::move(write)),
      cuttable_(first->codec_id == AV_CODEC_ID_AAC),
      parallel_(std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 8)) {}

SoundEncoding::~SoundEncoding() { stop(true); }

void SoundEncoding::add(SoundBlock block) {
    rethrowFailure();
    if (current_ == nullptr) startPiece(block.first, std::numeric_limits<int64_t>::min());
    const auto frames = int64_t(block.samples.size() / 2);
    const int64_t end = block.first + frames;
    // Counted in whole blocks: one non-zero sample resets the run, even if the rest of its block
    // is silent.
    silentFrames_ = silent(block) ? silentFrames_ + frames : 0;
    current_->blocks.push(std::move(block));
    // With 1024-frame blocks, a piece from 0 and silence since 20480, the first cut comes at end
    // 28672: 28672 - 4096 = 24576 is the first length to reach 24000.
    if (cuttable_ && silentFrames_ >= 2 * CutMargin && end - CutMargin - current_->from >= LeastPiece)
        cut(end - CutMargin);
}

// The current piece ends at `at`, in the middle of a silence; the next one's encoder starts
// CutMargin before it and is fed that silence up to where the track has come.
void SoundEncoding::cut(int64_t at) {
    // Set before the close, since the piece's thread may then finish and pieceDone filter its
    // packets by this end.
    current_->keepUntil = at;
    current_->blocks.close();
    startPiece(at - CutMargin, at);
    const auto size = int64_t(firstEncoder_->frame_size > 0 ? firstEncoder_->frame_size : 1024);
    // For a cut at 24576 and blocks of 1024, eight blocks of zeros cover 20480 to 28672, where
    // add's next block follows on. Packets from 24576 on come from the new piece, earlier ones
    // from the old.
    for (int64_t first = at - CutMargin; first < at + CutMargin; first += size)
        current_->blocks.push({std::vector<int16_t>(size_t(2 * size), 0), first});
}

void SoundEncoding::startPiece(int64_t from, int64_t keepFrom) {
    joinWritten();
    {
        std::unique_lock lock(mutex_);
        // cut has already closed the current piece, so each running piece can come to its end and
        // free a place; a failure ends the wait too.
        pieceEnded_.wait(lock, [this] { return running_ < parallel_ || failure_; });
    }
    rethrowFailure();
    auto piece = std::make_unique<Piece>();
    piece->from = from;
    piece->keepFrom = keepFrom;
    // joinWritten may just have emptied the list, so that alone does not mark the first piece.
    // current_ is still non-null then, but its piece may be gone, so it must not be followed here.
    if (pieces_.empty() && current_ == nullptr) {
        piece->encoder = firstEncoder_;
    } else {
        piece->encoder = open_();
        piece->ownsEncoder = true;
    }
    Piece& started = *piece;
    {
        std::lock_guard lock(mutex_);
        pieces_.push_back(std::move(piece));
        ++running_;
    }
    current_ = &started;
    // The reference holds because the list owns the piece by pointer and frees it only after
    // joining this thread.
    started.thread = std::thread([this, &started] { encodePiece(started); });
}

// A piece's thread: its blocks, then its encoder drained; its packets are written once every
// piece before it has been.
void SoundEncoding::encodePiece(Piece& piece) {
    try {
        piece.frame = av_frame_alloc();
        if (piece.frame == nullptr) throw std::runtime_error("cannot allocate a frame");
        while (std::optional<SoundBlock> block = piece.blocks.pop()) encodeBlock(piece, *block);
        if (!dropped()) {
            // A null frame ends the input, so the encoder gives out the packets it was still
            // holding back.
            check(avcodec_send_frame(piece.encoder, nullptr), "cannot encode");
            receivePackets(piece);
        }
    } catch (...) {
        fail();
        piece.blocks.abandon();
    }
    // Reached after a failure as well, so that running_ falls in either case.
    pieceDone(piece);
}

bool SoundEncoding::dropped() {
    std::lock_guard lock(mutex_);
    return dropped_ || failure_;
}

void SoundEncoding::encodeBlock(Piece& piece, const SoundBlock& block) {
    AVCodecContext* encoder = piece.encoder;
    AVFrame* frame = piece.frame;
    const int count = int(block.samples.size() / 2);
    // The encoder may still refer to the last block's buffer, so each block gets a new one, sized
    // from the format, count and layout set below.
    av_frame_unref(frame);
    frame->format = encoder->sample_fmt;
    frame->sample_rate = encoder->sample_rate;
    frame->nb_samples = count;
    check(av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout), "cannot encode");
    check(av_frame_get_buffer(frame, 0), "cannot encode");
    const int16_t* samples = block.samples.data();
    for (int i = 0; i < count; ++i) {
        switch (encoder->sample_fmt) {
            case AV_SAMPLE_FMT_FLTP:
                reinterpret_cast<float*>(frame->data[0])[i] = asFloat(samples[2 * i]);
                reinterpret_cast<float*>(frame->data[1])[i] = asFloat(samples[2 * i + 1]);
                break;
            case AV_SAMPLE_FMT_FLT:
                reinterpret_cast<float*>(frame->data[0])[2 * i] = asFloat(samples[2 * i]);
                reinterpret_cast<float*>(frame->data[0])[2 * i + 1] = asFloat(samples[2 * i + 1]);
                break;
            case AV_SAMPLE_FMT_S16:
                reinterpret_cast<int16_t*>(frame->data[0])[2 * i] = samples[2 * i];
                reinterpret_cast<int16_t*>(frame->data[0])[2 * i + 1] = samples[2 * i + 1];
                break;
            default: throw std::runtime_error("the audio encoder takes no sample format known here");
        }
    }
    frame->pts = block.first;
    check(avcodec_send_frame(encoder, frame), "cannot encode");
    receivePackets(piece);
}

void SoundEncoding::receivePackets(Piece& piece) {
    for (;;) {
        AVPacket* packet = av_packet_alloc();
        if (packet == nullptr) throw std::runtime_error("cannot allocate a packet");
        const int got = avcodec_receive_packet(piece.encoder, packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) {
            av_packet_free(&packet);
            return;
        }
        // Stored before the check so that ~Piece frees the packet if the check throws.
        piece.packets.push_back(packet);
        check(got, "cannot encode");
    }
}

// The pieces at the front whose encoders are done go out, each one's kept packets in order.
void SoundEncoding::pieceDone(Piece& piece) {
    std::lock_guard lock(mutex_);
    piece.done = true;
    --running_;
    try {
        // If the second piece ends first, the loop stops at the unfinished first one, whose thread
        // later writes both. Holding the lock throughout keeps write_ to one thread at a time.
        for (const std::unique_ptr<Piece>& front : pieces_) {
            if (front->written) continue;
            if (!front->done || dropped_ || failure_) break;
            for (AVPacket* packet : front->packets)
                if (packet->pts >= front->keepFrom && packet->pts < front->keepUntil) write_(packet);
            front->written = true;
        }
    } catch (...) {
        if (!failure_) failure_ = std::current_exception();
    }
    pieceEnded_.notify_all();
}

void SoundEncoding::fail() {
    std::lock_guard lock(mutex_);
    if (!failure_) failure_ = std::current_exception();
    pieceEnded_.notify_all();
}

void SoundEncoding::rethrowFailure() {
    std::lock_guard lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
}

// On the game's thread: the pieces written are joined and freed.
void SoundEncoding::joinWritten() {
    for (;;) {
        Piece* front = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (pieces_.empty() || !pieces_.front()->written) return;
            front = pieces_.front().get();
        }
        // The pointer stays valid without the lock because worker threads never remove pieces.
        front->thread.join();
        std::lock_guard lock(mutex_);
        pieces_.pop_front();
    }
}

void SoundEncoding::finish() {
    rethrowFailure();
    // A track without any block still gets a piece, so that its encoder is opened to a thread and
    // drained.
    if (current_ == nullptr) startPiece(0, std::numeric_limits<int64_t>::min());
    stop(false);
    // The last pieces may have failed while stop was waiting for them.
    rethrowFailure();
}

// `drop`: the file is abandoned, so nothing queued is encoded and nothing more written.
void SoundEncoding::stop(bool drop) {
    std::vector<Piece*> all;
    {
        std::lock_guard lock(mutex_);
        if (drop) dropped_ = true;
        for (const std::unique_ptr<Piece>& piece : pieces_) all.push_back(piece.get());
    }
    for (Piece* piece : all) drop ? piece->blocks.abandon() : piece->blocks.close();
    // Joined without the lock, which the threads need in dropped and pieceDone to reach their end.
    // The pieces are cleared only afterwards, since destroying a joinable std::thread terminates
    // the program.
    for (Piece* piece : all)
        if (piece->thread.joinable()) piece->thread.join();
    std::lock_guard lock(mutex_);
    pieces_.clear();
    current_ = nullptr;
}

}  // namespace video
