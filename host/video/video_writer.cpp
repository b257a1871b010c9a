#include "video/video_writer.h"

#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "video/container_choice.h"

namespace video {
namespace {

constexpr int Width = 480, Height = 272;
constexpr int FramesPerSecond = 30;
constexpr int FrameBufferStrideBytes = 512 * 2;
constexpr uint64_t TrackFramesPerFrame = TrackRate / FramesPerSecond;

std::string reason(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

void check(int result, const char* what) {
    if (result < 0) throw std::runtime_error(std::string(what) + ": " + reason(result));
}

template <typename T>
T* made(T* object, const char* what) {
    if (object == nullptr) throw std::runtime_error(std::string("cannot ") + what);
    return object;
}

float asFloat(int16_t sample) { return float(sample) / 32768.0f; }

}  // namespace

struct VideoWriter::Encoding {
    std::filesystem::path path, partial;
    AVFormatContext* format = nullptr;
    AVCodecContext* picture = nullptr;
    AVCodecContext* sound = nullptr;
    AVStream* pictureStream = nullptr;
    AVStream* soundStream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* soundFrame = nullptr;
    AVPacket* packet = nullptr;
    uint64_t frames = 0;
    bool finished = false;

    ~Encoding() {
        av_packet_free(&packet);
        av_frame_free(&soundFrame);
        av_frame_free(&frame);
        sws_freeContext(scaler);
        avcodec_free_context(&sound);
        avcodec_free_context(&picture);
        if (format != nullptr && format->pb != nullptr) avio_closep(&format->pb);
        avformat_free_context(format);
        std::error_code ignored;
        if (!finished) std::filesystem::remove(partial, ignored);
    }

    AVCodecContext* openEncoder(const char* name, AVStream*& stream, void (*configure)(AVCodecContext*)) {
        const AVCodec* codec = made(avcodec_find_encoder_by_name(name), (std::string("find the encoder ") + name).c_str());
        AVCodecContext* context = made(avcodec_alloc_context3(codec), "allocate an encoder");
        configure(context);
        if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(context, codec, nullptr), name);
        stream = made(avformat_new_stream(format, nullptr), "add a stream");
        stream->time_base = context->time_base;
        check(avcodec_parameters_from_context(stream->codecpar, context), name);
        return context;
    }

    void open(const ContainerChoice& choice) {
        av_log_set_level(AV_LOG_ERROR);  // the encoders' banners are no news to the user
        check(avformat_alloc_output_context2(&format, nullptr, choice.muxer, nullptr), "cannot start the container");
        picture = openEncoder(choice.videoCodec, pictureStream, [](AVCodecContext* c) {
            c->width = Width;
            c->height = Height;
            c->pix_fmt = AV_PIX_FMT_YUV420P;
            c->time_base = AVRational{1, FramesPerSecond};
            c->framerate = AVRational{FramesPerSecond, 1};
            c->gop_size = FramesPerSecond * 2;
            c->bit_rate = 0;
            c->colorspace = AVCOL_SPC_SMPTE170M;
            c->color_range = AVCOL_RANGE_MPEG;
            // Sharp text at a small size: constant quality, fast settings. Each encoder takes
            // the options it knows (x264 its preset, libvpx its deadline and speed).
            av_opt_set(c->priv_data, "preset", "veryfast", 0);
            av_opt_set(c->priv_data, "crf", "20", 0);
            av_opt_set(c->priv_data, "deadline", "realtime", 0);
            av_opt_set(c->priv_data, "cpu-used", "8", 0);
        });
        sound = openEncoder(choice.audioCodec, soundStream, [](AVCodecContext* c) {
            c->sample_rate = int(TrackRate);
            c->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
            c->sample_fmt = c->codec->sample_fmts != nullptr ? c->codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
            c->bit_rate = 128000;
            c->time_base = AVRational{1, int(TrackRate)};
        });
        check(avio_open(&format->pb, partial.c_str(), AVIO_FLAG_WRITE), "cannot create the file");
        check(avformat_write_header(format, nullptr), "cannot write the container's header");
        scaler = made(sws_getContext(Width, Height, AV_PIX_FMT_BGR555LE, Width, Height, AV_PIX_FMT_YUV420P, SWS_POINT,
                                     nullptr, nullptr, nullptr),
                      "convert the picture");
        frame = made(av_frame_alloc(), "allocate a frame");
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = Width;
        frame->height = Height;
        check(av_frame_get_buffer(frame, 0), "cannot allocate a frame");
        soundFrame = made(av_frame_alloc(), "allocate a frame");
        packet = made(av_packet_alloc(), "allocate a packet");
    }

    // Everything the encoder has ready goes into the container.
    void drain(AVCodecContext* encoder, AVStream* stream) {
        for (;;) {
            const int got = avcodec_receive_packet(encoder, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
            check(got, "cannot encode");
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            check(av_interleaved_write_frame(format, packet), "cannot write the file");
        }
    }

    void encode(AVCodecContext* encoder, AVStream* stream, AVFrame* input) {
        check(avcodec_send_frame(encoder, input), "cannot encode");
        drain(encoder, stream);
    }

    void encodePicture(const uint8_t* frameBuffer) {
        check(av_frame_make_writable(frame), "cannot encode");
        const uint8_t* source[1] = {frameBuffer};
        const int stride[1] = {FrameBufferStrideBytes};
        sws_scale(scaler, source, stride, 0, Height, frame->data, frame->linesize);
        frame->pts = int64_t(frames);
        encode(picture, pictureStream, frame);
        ++frames;
    }

    // Sound frames of the encoder's size from the track, as far as the pictures reach (at the
    // end, whatever is left).
    void encodeSound(AudioTrack& track, uint64_t until, bool last) {
        const auto size = uint64_t(sound->frame_size > 0 ? sound->frame_size : 1024);
        while (track.taken() < until) {
            const uint64_t available = std::min<uint64_t>(track.pending().size() / 2, until - track.taken());
            if (available == 0 || (available < size && !last)) return;
            encodeSoundFrame(track, int(std::min(available, size)));
        }
    }

    void encodeSoundFrame(AudioTrack& track, int count) {
        av_frame_unref(soundFrame);
        soundFrame->format = sound->sample_fmt;
        soundFrame->sample_rate = sound->sample_rate;
        soundFrame->nb_samples = count;
        check(av_channel_layout_copy(&soundFrame->ch_layout, &sound->ch_layout), "cannot encode");
        check(av_frame_get_buffer(soundFrame, 0), "cannot encode");
        const int16_t* samples = track.pending().data();
        for (int i = 0; i < count; ++i) {
            switch (sound->sample_fmt) {
                case AV_SAMPLE_FMT_FLTP:
                    reinterpret_cast<float*>(soundFrame->data[0])[i] = asFloat(samples[2 * i]);
                    reinterpret_cast<float*>(soundFrame->data[1])[i] = asFloat(samples[2 * i + 1]);
                    break;
                case AV_SAMPLE_FMT_FLT:
                    reinterpret_cast<float*>(soundFrame->data[0])[2 * i] = asFloat(samples[2 * i]);
                    reinterpret_cast<float*>(soundFrame->data[0])[2 * i + 1] = asFloat(samples[2 * i + 1]);
                    break;
                case AV_SAMPLE_FMT_S16:
                    reinterpret_cast<int16_t*>(soundFrame->data[0])[2 * i] = samples[2 * i];
                    reinterpret_cast<int16_t*>(soundFrame->data[0])[2 * i + 1] = samples[2 * i + 1];
                    break;
                default: throw std::runtime_error("the audio encoder takes no sample format known here");
            }
        }
        soundFrame->pts = int64_t(track.taken());
        track.take(size_t(count));
        encode(sound, soundStream, soundFrame);
    }

    void complete(AudioTrack& track) {
        track.finish(frames * TrackFramesPerFrame);
        encodeSound(track, frames * TrackFramesPerFrame, true);
        encode(picture, pictureStream, nullptr);
        encode(sound, soundStream, nullptr);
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
    encoding_->partial = path.string() + ".part";
    encoding_->open(*choice);
}

VideoWriter::~VideoWriter() = default;

void VideoWriter::addFrame(const uint8_t* frameBuffer) {
    encoding_->encodePicture(frameBuffer);
    encoding_->encodeSound(track_, encoding_->frames * TrackFramesPerFrame, false);
}

void VideoWriter::addAudio(const standin::CapturedBlock& block) { track_.add(block); }

void VideoWriter::audioSilentUntil(standin::Nanoseconds time) { track_.silentUntil(time); }

void VideoWriter::finish() { encoding_->complete(track_); }

uint64_t VideoWriter::frames() const { return encoding_->frames; }

}  // namespace video
