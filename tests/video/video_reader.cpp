/*
 * Decodes a whole media file into memory, so that tests can compare its pictures and sound with
 * what a run produced. readVideo opens a decoder per stream, feeds it the packets in file order,
 * and hands the finished frames to keepAudio or keepPicture by type. After the last packet each
 * decoder is drained. A failure is thrown as an exception once the FFmpeg objects are released.
 */
#include "video_reader.h"

#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace videotest {
namespace {

// FFmpeg reports errors as negative numbers; zero and above pass.
void check(int result, const char* what) {
    if (result < 0) throw std::runtime_error(what);
}

// Owns its context, so a copy would free it twice; readVideo therefore creates the vector at its
// final size. A context still null is fine to free.
struct Decoder {
    AVCodecContext* context = nullptr;
    ~Decoder() { avcodec_free_context(&context); }
};

void keepAudio(const AVFrame* frame, VideoContents& contents) {
    for (int i = 0; i < frame->nb_samples; ++i) {
        // Planar formats keep each channel in its own plane, so the first channel is read at i.
        // Interleaved ones mix the channels: in stereo, sample 3 of the first channel is at 6.
        // 16-bit values are scaled so that -32768 becomes -1.
        switch (frame->format) {
            case AV_SAMPLE_FMT_FLTP: contents.left.push_back(reinterpret_cast<const float*>(frame->data[0])[i]); break;
            case AV_SAMPLE_FMT_FLT:
                contents.left.push_back(reinterpret_cast<const float*>(frame->data[0])[i * frame->ch_layout.nb_channels]);
                break;
            case AV_SAMPLE_FMT_S16:
                contents.left.push_back(
                    reinterpret_cast<const int16_t*>(frame->data[0])[i * frame->ch_layout.nb_channels] / 32768.0f);
                break;
            default: throw std::runtime_error("unexpected sample format");
        }
    }
}

void keepPicture(const AVFrame* frame, uint64_t index, const std::set<uint64_t>& frames, VideoContents& contents) {
    // The size is noted even for pictures that are not kept; the last one decoded decides.
    contents.width = uint32_t(frame->width);
    contents.height = uint32_t(frame->height);
    if (frames.count(index) == 0) return;
    std::vector<uint8_t> luma;
    // Copied row by row, since linesize may exceed the width: padding at the end of a row must not
    // get into the plane.
    for (int y = 0; y < frame->height; ++y)
        luma.insert(luma.end(), frame->data[0] + y * frame->linesize[0], frame->data[0] + y * frame->linesize[0] + frame->width);
    contents.lumaAt.push_back(std::move(luma));
}

}  // namespace

VideoContents readVideo(const std::filesystem::path& path, const std::set<uint64_t>& frames) {
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* format = nullptr;
    check(avformat_open_input(&format, path.c_str(), nullptr, nullptr), "cannot open the video");
    VideoContents contents;
    std::vector<Decoder> decoders(format->nb_streams);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Counts pictures in the order the decoder returns them, which is display order; the indexes
    // in `frames` refer to this count.
    uint64_t pictures = 0;
    try {
        check(avformat_find_stream_info(format, nullptr), "cannot read the streams");
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVCodecParameters* parameters = format->streams[i]->codecpar;
            contents.streams.push_back(std::string(av_get_media_type_string(parameters->codec_type)) + " " +
                                       avcodec_get_name(parameters->codec_id));
            const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
            if (codec == nullptr) throw std::runtime_error("no decoder");
            decoders[i].context = avcodec_alloc_context3(codec);
            check(avcodec_parameters_to_context(decoders[i].context, parameters), "cannot set up a decoder");
            check(avcodec_open2(decoders[i].context, codec, nullptr), "cannot open a decoder");
            if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) contents.audioRate = uint32_t(parameters->sample_rate);
        }
        auto receive = [&](unsigned stream) {
            AVCodecContext* context = decoders[stream].context;
            // One packet may yield no frame or several. The loop ends when the decoder wants more
            // input or has finished.
            while (avcodec_receive_frame(context, frame) == 0) {
                if (context->codec_type == AVMEDIA_TYPE_AUDIO) keepAudio(frame, contents);
                else keepPicture(frame, pictures++, frames, contents);
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            const auto stream = unsigned(packet->stream_index);
            if (format->streams[stream]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) ++contents.videoPackets;
            check(avcodec_send_packet(decoders[stream].context, packet), "cannot decode");
            av_packet_unref(packet);
            // Emptied after every packet, because a decoder with output waiting may refuse the
            // next one.
            receive(stream);
        }
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            // A null packet starts the draining: decoders hold frames back, and without this the
            // last ones would be missing.
            avcodec_send_packet(decoders[i].context, nullptr);
            receive(i);
        }
    } catch (...) {
        // These are plain C objects, so they are released by hand before the exception goes on;
        // the decoders free themselves.
        av_frame_free(&frame);
        av_packet_free(&packet);
        avformat_close_input(&format);
        throw;
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&format);
    return contents;
}

}  // namespace videotest
