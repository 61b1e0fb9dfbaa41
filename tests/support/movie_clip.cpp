/*
 * Writes a short synthetic AVI clip with FFmpeg's libraries and returns true on failure.
 * writeMovieClip creates the output context, opens an MPEG-1 video encoder and, when the clip has
 * a sample rate, a 16-bit PCM encoder, each with its own stream through openEncoder. It then opens
 * the file and writes the header. Each frame gets a flat YUV picture and a matching chunk of
 * stereo sine samples, both passed through encode. Both encoders are then flushed and the trailer
 * is written. Writer owns every FFmpeg object, so each early return frees whatever had been built.
 */
#include "support/movie_clip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <memory>

namespace velorin::test {
namespace {

// Each member stays null until it is built, and the destructor releases only what exists. Every
// early return in writeMovieClip relies on this.
struct Writer {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    ~Writer() {
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_frame_free(&frame);
        av_packet_free(&packet);
        if (format) {
            // pb is set only once avio_open has succeeded, and it has to be closed before the
            // context is freed.
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

// Returns null on any failure and frees the codec context then. A stream that was already added
// stays with the format context.
AVCodecContext* openEncoder(AVCodecID id, const std::function<void(AVCodecContext*)>& setup,
                            AVFormatContext* format, AVStream*& stream) {
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec) return nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) return nullptr;
    setup(context);
    if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    stream = avformat_new_stream(format, nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, context) < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    // The stream starts with the codec's time base, but avformat_write_header may replace it,
    // which is why encode rescales every packet.
    stream->time_base = context->time_base;
    return context;
}

// Sends one frame (null: the end) and writes every packet that comes out.
bool encode(Writer& w, AVCodecContext* context, AVStream* stream, AVFrame* frame) {
    // EAGAIN means the encoder wants more input, and EOF follows the flush, so both count as
    // success.
    if (avcodec_send_frame(context, frame) < 0) return false;
    for (;;) {
        const int code = avcodec_receive_packet(context, w.packet);
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
        if (code < 0) return false;
        av_packet_rescale_ts(w.packet, context->time_base, stream->time_base);
        w.packet->stream_index = stream->index;
        if (av_interleaved_write_frame(w.format, w.packet) < 0) return false;
    }
}

}  // namespace

bool writeMovieClip(const std::string& path, const MovieClip& clip) {
    // This sets FFmpeg's log level for the whole process, not only for this clip.
    av_log_set_level(AV_LOG_QUIET);
    Writer w;
    // The container is forced to AVI whatever the path's extension. Note that true here means
    // failure.
    if (avformat_alloc_output_context2(&w.format, nullptr, "avi", path.c_str()) < 0) return true;
    w.video = openEncoder(
        AV_CODEC_ID_MPEG1VIDEO,
        [&](AVCodecContext* c) {
            c->width = clip.width;
            c->height = clip.height;
            c->pix_fmt = AV_PIX_FMT_YUV420P;
            c->time_base = AVRational{1, clip.fps};
            c->framerate = AVRational{clip.fps, 1};
            // One keyframe per second, and no B-frames, so packets come out in frame order.
            c->gop_size = clip.fps;
            c->max_b_frames = 0;
            // Half a bit per pixel per frame, for example 64 × 48 × 25 / 2 = 38400 bits per
            // second.
            c->bit_rate = int64_t(clip.width) * clip.height * clip.fps / 2;
            c->thread_count = 1;
        },
        w.format, w.videoStream);
    if (!w.video) return true;
    if (clip.sampleRate > 0) {
        w.audio = openEncoder(
            AV_CODEC_ID_PCM_S16LE,
            [&](AVCodecContext* c) {
                c->sample_fmt = AV_SAMPLE_FMT_S16;
                c->sample_rate = clip.sampleRate;
                av_channel_layout_default(&c->ch_layout, 2);
                c->time_base = AVRational{1, clip.sampleRate};
            },
            w.format, w.audioStream);
        if (!w.audio) return true;
    }
    if (avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return true;
    if (avformat_write_header(w.format, nullptr) < 0) return true;
    w.frame = av_frame_alloc();
    w.packet = av_packet_alloc();
    if (!w.frame || !w.packet) return true;

    // For the defaults, 25 frames and 44100 / 25 = 1764 samples each. A rate that fps does not
    // divide loses the remainder, for example 44100 / 24 gives 1837.
    const int frames = clip.fps * clip.seconds;
    const int samplesPerFrame = clip.sampleRate / clip.fps;
    int64_t samples = 0;
    for (int i = 0; i < frames; ++i) {
        // The one AVFrame is reused for video and audio, so it is emptied and refilled each time.
        av_frame_unref(w.frame);
        w.frame->format = AV_PIX_FMT_YUV420P;
        w.frame->width = clip.width;
        w.frame->height = clip.height;
        if (av_frame_get_buffer(w.frame, 0) < 0) return true;
        const uint32_t rgb = clip.colour ? clip.colour(i) : 0x808080;
        const double r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
        // BT.601 limited range, as the decoder's default conversion reads it back.
        const auto y = static_cast<uint8_t>(16 + 0.257 * r + 0.504 * g + 0.098 * b + 0.5);
        // Grey 0x808080 gives y 126, u 128 and v 128.
        const auto u = static_cast<uint8_t>(128 - 0.148 * r - 0.291 * g + 0.439 * b + 0.5);
        const auto v = static_cast<uint8_t>(128 + 0.439 * r - 0.368 * g - 0.071 * b + 0.5);
        for (int row = 0; row < clip.height; ++row) {
            uint8_t* line = w.frame->data[0] + row * w.frame->linesize[0];
            // The stripe is 64 pixels wide, repeats every 512, and moves 8 pixels per frame. 235
            // is limited-range white.
            for (int x = 0; x < clip.width; ++x) {
                // A moving stripe in large clips keeps the encoder honest; small clips stay flat.
                line[x] = (clip.width >= 320 && ((x + i * 8) / 64) % 8 == 0) ? uint8_t(235) : y;
            }
        }
        // The chroma planes are half size, rounded up, for example a width of 65 gives 33.
        for (int row = 0; row < (clip.height + 1) / 2; ++row) {
            std::fill_n(w.frame->data[1] + row * w.frame->linesize[1], (clip.width + 1) / 2, u);
            std::fill_n(w.frame->data[2] + row * w.frame->linesize[2], (clip.width + 1) / 2, v);
        }
        w.frame->pts = i;
        if (!encode(w, w.video, w.videoStream, w.frame)) return true;

        if (w.audio) {
            av_frame_unref(w.frame);
            w.frame->format = AV_SAMPLE_FMT_S16;
            w.frame->sample_rate = clip.sampleRate;
            av_channel_layout_default(&w.frame->ch_layout, 2);
            w.frame->nb_samples = samplesPerFrame;
            if (av_frame_get_buffer(w.frame, 0) < 0) return true;
            // Packed S16 stereo, so left and right samples alternate.
            auto* pcm = reinterpret_cast<int16_t*>(w.frame->data[0]);
            for (int s = 0; s < samplesPerFrame; ++s) {
                const auto value = static_cast<int16_t>(
                    8000 * std::sin(2 * M_PI * 440.0 * double(samples + s) / clip.sampleRate));
                pcm[2 * s] = value;
                pcm[2 * s + 1] = value;
            }
            // Audio pts counts samples, in the 1/sampleRate time base.
            w.frame->pts = samples;
            samples += samplesPerFrame;
            if (!encode(w, w.audio, w.audioStream, w.frame)) return true;
        }
    }
    // A null frame drains each encoder, video first, then audio.
    if (!encode(w, w.video, w.videoStream, nullptr)) return true;
    if (w.audio && !encode(w, w.audio, w.audioStream, nullptr)) return true;
    // True when the trailer fails. Writer's destructor closes the file afterwards.
    return av_write_trailer(w.format) < 0;
}

}  // namespace velorin::test
