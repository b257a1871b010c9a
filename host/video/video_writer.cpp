#include "video/video_writer.h"

#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "video/container_choice.h"
#include "video/screen_picture.h"
#include "video/sound_encoding.h"
#include "video/work_queue.h"

namespace video {
namespace {

constexpr int Width = 480, Height = 272;
constexpr int FramesPerSecond = 30;
constexpr int FrameBufferStrideBytes = 512 * 2;
constexpr int ScreenRowBytes = Width * 2;
// About a second: enough to keep the picture encoder busy, little to hold.
constexpr size_t QueuedScreens = FramesPerSecond;
// 48000 / 30 = 1600 exactly, so sound and picture positions never drift apart through rounding.
constexpr uint64_t TrackFramesPerFrame = TrackRate / FramesPerSecond;

std::string reason(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

// FFmpeg reports errors as negative numbers; zero and positive results pass.
void check(int result, const char* what) {
    if (result < 0) throw std::runtime_error(std::string(what) + ": " + reason(result));
}

// Turns a null from an allocation or lookup into an exception; `what` completes the phrase "cannot
// ...".
template <typename T>
T* made(T* object, const char* what) {
    if (object == nullptr) throw std::runtime_error(std::string("cannot ") + what);
    return object;
}

}  // namespace

// The visible pixels of a frame as the game presented it, kept while the picture encoder needs
// them; consecutive frames that show the same screen share one.
using Screen = std::shared_ptr<const std::vector<uint8_t>>;

struct VideoWriter::Encoding {
    std::filesystem::path path, partial;
    AVFormatContext* format = nullptr;
    AVCodecContext* picture = nullptr;
    AVCodecContext* sound = nullptr;
    AVStream* pictureStream = nullptr;
    AVStream* soundStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* picturePacket = nullptr;
    const char* soundCodec = nullptr;
    uint64_t frames = 0;  // handed to the picture encoder
    Screen shown;         // the last of them
    bool finished = false;

    // The encoders run on threads of their own, the game's thread hands them work.
    WorkQueue<Screen> screens{QueuedScreens};
    std::thread pictureThread;
    std::unique_ptr<SoundEncoding> soundEncoding;
    std::mutex muxing;  // the container takes one packet at a time
    std::mutex failing;
    std::exception_ptr failure;
    std::atomic<bool> abandoned = false;

    ~Encoding() {
        stopPictures(true);
        soundEncoding.reset();
        av_packet_free(&picturePacket);
        av_frame_free(&frame);
        avcodec_free_context(&sound);
        avcodec_free_context(&picture);
        if (format != nullptr && format->pb != nullptr) avio_closep(&format->pb);
        avformat_free_context(format);
        std::error_code ignored;
        if (!finished) std::filesystem::remove(partial, ignored);
    }

    AVCodecContext* makeEncoder(const char* name, void (*configure)(AVCodecContext*)) {
        const AVCodec* codec = made(avcodec_find_encoder_by_name(name), (std::string("find the encoder ") + name).c_str());
        AVCodecContext* context = made(avcodec_alloc_context3(codec), "allocate an encoder");
        configure(context);
        if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int opened = avcodec_open2(context, codec, nullptr);
        if (opened < 0) avcodec_free_context(&context);
        check(opened, name);
        return context;
    }

    AVCodecContext* openEncoder(const char* name, AVStream*& stream, void (*configure)(AVCodecContext*)) {
        AVCodecContext* context = makeEncoder(name, configure);
        stream = made(avformat_new_stream(format, nullptr), "add a stream");
        stream->time_base = context->time_base;
        check(avcodec_parameters_from_context(stream->codecpar, context), name);
        return context;
    }

    void open(const ContainerChoice& choice) {
        av_log_set_level(AV_LOG_ERROR);  // the encoders' banners are no news to the user
        check(avformat_alloc_output_context2(&format, nullptr, choice.muxer, nullptr), "cannot start the container");
        picture = openEncoder(choice.videoCodec, pictureStream, configurePicture);
        soundCodec = choice.audioCodec;
        sound = openEncoder(soundCodec, soundStream, configureSound);
        check(avio_open(&format->pb, partial.c_str(), AVIO_FLAG_WRITE), "cannot create the file");
        check(avformat_write_header(format, nullptr), "cannot write the container's header");
        frame = made(av_frame_alloc(), "allocate a frame");
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = Width;
        frame->height = Height;
        check(av_frame_get_buffer(frame, 0), "cannot allocate a frame");
        picturePacket = made(av_packet_alloc(), "allocate a packet");
        soundEncoding = std::make_unique<SoundEncoding>(
            sound, [this] { return makeEncoder(soundCodec, configureSound); },
            [this](AVPacket* packet) { writePacket(packet, sound, soundStream); });
        pictureThread = std::thread([this] { runPictures(); });
    }

    static void configureSound(AVCodecContext* c) {
        c->sample_rate = int(TrackRate);
        c->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        c->sample_fmt = c->codec->sample_fmts != nullptr ? c->codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        c->bit_rate = 128000;
        c->time_base = AVRational{1, int(TrackRate)};
        // AAC's fast coder takes half the time of its default and keeps the waveform closer to
        // what was played (41 against 29 dB on the example's voices); Opus has no such option.
        av_opt_set(c->priv_data, "aac_coder", "fast", 0);
    }

    // Screen content: most frames repeat the one before, the rest differ by a few letters.
    // Constant quality for sharp text and the encoder's own threads. x264's fastest preset has no
    // B-frames, lookahead or macroblock tree (what they find in a still screen is not worth their
    // time per frame) and no deblocking, which would only soften the letters. Each encoder takes
    // the options it knows: x264 its preset, libvpx its deadline, speed, row threads and content
    // kind.
    static void configurePicture(AVCodecContext* c) {
        c->width = Width;
        c->height = Height;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->time_base = AVRational{1, FramesPerSecond};
        c->framerate = AVRational{FramesPerSecond, 1};
        c->gop_size = FramesPerSecond * 2;
        c->bit_rate = 0;
        c->thread_count = 0;  // as many as the machine has cores
        c->colorspace = AVCOL_SPC_SMPTE170M;
        c->color_range = AVCOL_RANGE_MPEG;
        av_opt_set(c->priv_data, "preset", "ultrafast", 0);
        av_opt_set(c->priv_data, "crf", "20", 0);
        av_opt_set(c->priv_data, "deadline", "realtime", 0);
        av_opt_set(c->priv_data, "cpu-used", "8", 0);
        av_opt_set(c->priv_data, "row-mt", "1", 0);
        av_opt_set(c->priv_data, "tune-content", "screen", 0);
    }

    // The picture encoder's thread: the screens the game's thread queues, then the encoder
    // drained. A failure is kept for the game's thread and drops what is still queued.
    void runPictures() {
        try {
            while (std::optional<Screen> screen = screens.pop()) encodeScreen(*screen);
            if (!abandoned) encode(picture, nullptr);
        } catch (...) {
            {
                std::lock_guard lock(failing);
                if (!failure) failure = std::current_exception();
            }
            screens.abandon();
        }
    }

    void rethrowFailure() {
        std::lock_guard lock(failing);
        if (failure) std::rethrow_exception(failure);
    }

    // `drop`: the file is abandoned, so what is queued is not encoded.
    void stopPictures(bool drop) {
        if (drop) abandoned = true;
        drop ? screens.abandon() : screens.close();
        if (pictureThread.joinable()) pictureThread.join();
    }

    void writePacket(AVPacket* packet, AVCodecContext* encoder, AVStream* stream) {
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        std::lock_guard lock(muxing);
        check(av_interleaved_write_frame(format, packet), "cannot write the file");
    }

    // Everything the picture encoder has ready goes into the container.
    void drain(AVCodecContext* encoder) {
        for (;;) {
            const int got = avcodec_receive_packet(encoder, picturePacket);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
            check(got, "cannot encode");
            // Each picture lasts a frame; left unsaid, the container gives the last one none and
            // a player that follows its edit list never shows it.
            picturePacket->duration = 1;
            writePacket(picturePacket, encoder, pictureStream);
        }
    }

    void encode(AVCodecContext* encoder, AVFrame* input) {
        check(avcodec_send_frame(encoder, input), "cannot encode");
        drain(encoder);
    }

    // On the game's thread: the frame buffer's visible pixels, copied only when they changed.
    void addScreen(const uint8_t* frameBuffer) {
        rethrowFailure();
        if (!shown || !sameScreen(*shown, frameBuffer)) {
            auto copy = std::make_shared<std::vector<uint8_t>>(size_t(ScreenRowBytes) * Height);
            for (int row = 0; row < Height; ++row)
                std::memcpy(copy->data() + row * ScreenRowBytes, frameBuffer + row * FrameBufferStrideBytes, ScreenRowBytes);
            shown = std::move(copy);
        }
        screens.push(shown);
        ++frames;
    }

    static bool sameScreen(const std::vector<uint8_t>& screen, const uint8_t* frameBuffer) {
        for (int row = 0; row < Height; ++row)
            if (std::memcmp(screen.data() + row * ScreenRowBytes, frameBuffer + row * FrameBufferStrideBytes, ScreenRowBytes) != 0)
                return false;
        return true;
    }

    // On the picture encoder's thread. A screen like the one before is neither converted again
    // nor copied: the encoder gets the same picture with the next time.
    Screen converted;
    int64_t pictureTime = 0;
    void encodeScreen(Screen& screen) {
        if (screen != converted) {
            check(av_frame_make_writable(frame), "cannot encode");
            const PlanarPicture planes{{frame->data[0], frame->data[1], frame->data[2]},
                                       {frame->linesize[0], frame->linesize[1], frame->linesize[2]}};
            convertScreen(*screen, converted.get(), Width, Height, planes);
            converted = screen;
        }
        frame->pts = pictureTime++;
        encode(picture, frame);
    }

    // On the game's thread: sound blocks of the encoder's frame size from the track, as far as
    // the pictures reach (at the end, whatever is left).
    void queueSound(AudioTrack& track, uint64_t until, bool last) {
        rethrowFailure();
        const auto size = uint64_t(sound->frame_size > 0 ? sound->frame_size : 1024);
        while (track.taken() < until) {
            const uint64_t available = std::min<uint64_t>(track.pending().size() / 2, until - track.taken());
            if (available == 0 || (available < size && !last)) return;
            const size_t count = size_t(std::min(available, size));
            const int16_t* samples = track.pending().data();
            soundEncoding->add({std::vector<int16_t>(samples, samples + 2 * count), int64_t(track.taken())});
            track.take(count);
        }
    }

    void complete(AudioTrack& track) {
        track.finish(frames * TrackFramesPerFrame);
        queueSound(track, frames * TrackFramesPerFrame, true);
        stopPictures(false);
        rethrowFailure();
        soundEncoding->finish();
        check(av_write_trailer(format), "cannot complete the file");
        check(avio_closep(&format->pb), "cannot write the file");
        std::error_code error;
        std::filesystem::rename(partial, path, error);
        if (error) throw std::runtime_error("cannot write the file");
        finished = true;
    }
};

VideoWriter::VideoWriter(const std::filesystem::path& path, standin::Nanoseconds origin)
    : encoding_(std::make_unique<Encoding>()), track_(origin) {
    const std::optional<ContainerChoice> choice = containerFor(path);
    if (!choice) throw std::runtime_error("the file's extension is none of .mp4, .mkv and .webm");
    encoding_->path = path;
    // run.mp4 is written as run.mp4.part; the muxer is chosen by name, so the added extension
    // doesn't matter. If open throws, destroying encoding_ removes the file.
    encoding_->partial = path.string() + ".part";
    encoding_->open(*choice);
}

VideoWriter::~VideoWriter() = default;

void VideoWriter::addFrame(const uint8_t* frameBuffer) {
    encoding_->addScreen(frameBuffer);
    encoding_->queueSound(track_, encoding_->frames * TrackFramesPerFrame, false);
}

// Only extends the track; encoding waits for the next addFrame or finish.
void VideoWriter::addAudio(const standin::CapturedBlock& block) { track_.add(block); }

void VideoWriter::audioSilentUntil(standin::Nanoseconds time) { track_.silentUntil(time); }

void VideoWriter::finish() { encoding_->complete(track_); }

uint64_t VideoWriter::frames() const { return encoding_->frames; }

}  // namespace video
