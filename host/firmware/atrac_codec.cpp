// FFmpeg's ATRAC decoders behind the stand-in's ATRAC library. Both give planar float; the
// conversion to 16-bit is FFmpeg's own (scale by 32768, round to nearest, saturate), so the
// samples equal what FFmpeg's command-line decode writes as s16le.
#include "firmware/atrac_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

namespace standin {
namespace {

int16_t toSample(float value) {
    const long scaled = std::lrint(value * 32768.0f);
    // Clamping has to come before the narrowing: 1.0 scales to 32768, one past the largest
    // int16_t, and would otherwise wrap to -32768.
    return int16_t(std::clamp<long>(scaled, -32768, 32767));
}

}  // namespace

// Each of these FFmpeg calls accepts a pointer that is still null, so this also cleans up after an
// open that stopped partway.
AtracCodecDecoder::~AtracCodecDecoder() {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&context_);
}

// Call it once per object, before decodeFrame; on failure, whatever was allocated stays in the
// members for the destructor.
bool AtracCodecDecoder::open(const AtracTrack& track) {
    av_log_set_level(AV_LOG_FATAL);
    const AVCodec* codec =
        avcodec_find_decoder(track.codec == AtracCodec::Atrac3 ? AV_CODEC_ID_ATRAC3 : AV_CODEC_ID_ATRAC3P);
    if (codec == nullptr) return false;
    context_ = avcodec_alloc_context3(codec);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (context_ == nullptr || packet_ == nullptr || frame_ == nullptr) return false;
    context_->sample_rate = 44100;
    av_channel_layout_default(&context_->ch_layout, track.channels);
    context_->block_align = track.frameBytes;
    if (!track.codecConfig.empty()) {
        const size_t size = track.codecConfig.size();
        // The context takes ownership and frees this with FFmpeg's allocator, hence av_mallocz; it
        // also zeroes the padding that FFmpeg's bit readers may run into.
        context_->extradata = static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
        if (context_->extradata == nullptr) return false;
        std::memcpy(context_->extradata, track.codecConfig.data(), size);
        context_->extradata_size = int(size);
    }
    // decodeFrame reads the planes as floats, so any other sample format is refused here.
    if (avcodec_open2(context_, codec, nullptr) < 0 || context_->sample_fmt != AV_SAMPLE_FMT_FLTP) return false;
    frameBytes_ = track.frameBytes;
    frameSamples_ = track.frameSamples;
    return true;
}

bool AtracCodecDecoder::decodeFrame(const uint8_t* frame, std::vector<int16_t>& stereo) {
    // Starting from silence means a frame that decodes short keeps zeros at its tail; 2048 samples
    // per channel give 4096 values.
    stereo.assign(size_t(frameSamples_) * 2, 0);
    if (av_new_packet(packet_, frameBytes_) < 0) return false;
    std::memcpy(packet_->data, frame, frameBytes_);
    const int sent = avcodec_send_packet(context_, packet_);
    // Unreferenced before the result is checked, so a rejected frame leaves no packet data behind.
    av_packet_unref(packet_);
    if (sent < 0) return false;
    uint32_t written = 0;
    while (avcodec_receive_frame(context_, frame_) == 0) {
        const int channels = frame_->ch_layout.nb_channels;
        const auto* left = reinterpret_cast<const float*>(frame_->extended_data[0]);
        const auto* right = reinterpret_cast<const float*>(frame_->extended_data[channels > 1 ? 1 : 0]);
        // The bound on written spans all received frames, keeping the writes inside stereo.
        for (int i = 0; i < frame_->nb_samples && written < frameSamples_; ++i, ++written) {
            stereo[2 * written] = toSample(left[i]);
            stereo[2 * written + 1] = toSample(right[i]);
        }
        av_frame_unref(frame_);
    }
    return written > 0;
}

}  // namespace standin
