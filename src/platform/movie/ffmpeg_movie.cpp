// The movie library (libvelorin_movie.so): a movie file demuxed by libavformat, its first video and
// first audio stream decoded by libavcodec, pictures scaled to BGRA by libswscale and sound turned
// into 16-bit interleaved samples by libswresample. The two streams are pulled separately; packets
// read for the other stream wait in its queue.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/media/movie.h"

namespace velorin::platform {
namespace {

// Packets waiting for a stream that is not being pulled are capped, so that a badly interleaved
// file (or one whose other stream never ends) cannot fill the memory.
constexpr size_t kMaxQueuedPackets = 2048;

std::string averror(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// One decoded stream with its packet queue.
struct Stream {
    int index = -1;
    AVCodecContext* codec = nullptr;
    std::deque<PacketPtr> queue;
    bool flushed = false;  // the decoder was sent the end of the stream
    bool ended = false;    // and has given its last frame
    ~Stream() { avcodec_free_context(&codec); }
};

class FfmpegMovie final : public Movie {
public:
    ~FfmpegMovie() override {
        sws_freeContext(scaler_);
        swr_free(&resampler_);
        av_frame_free(&videoFrame_);
        av_frame_free(&audioFrame_);
        av_frame_free(&picture_);
        avformat_close_input(&format_);
    }

    bool open(const std::string& path, std::string& error) {
        int code = avformat_open_input(&format_, path.c_str(), nullptr, nullptr);
        if (code < 0) return fail(error, "cannot open: " + averror(code));
        code = avformat_find_stream_info(format_, nullptr);
        if (code < 0) return fail(error, "no stream information: " + averror(code));
        videoFrame_ = av_frame_alloc();
        audioFrame_ = av_frame_alloc();
        picture_ = av_frame_alloc();
        if (!videoFrame_ || !audioFrame_ || !picture_) return fail(error, "out of memory");
        std::string videoError;
        std::string audioError;
        openStream(video_, AVMEDIA_TYPE_VIDEO, videoError);
        openStream(audio_, AVMEDIA_TYPE_AUDIO, audioError);
        if (video_.codec && (video_.codec->width <= 0 || video_.codec->height <= 0)) closeStream(video_);
        if (audio_.codec && !openResampler(audioError)) closeStream(audio_);
        if (!video_.codec && !audio_.codec) {
            std::string why = !videoError.empty() ? videoError : audioError;
            return fail(error, why.empty() ? "no picture or sound that decodes" : why);
        }
        if (video_.codec) {
            const AVRational base = format_->streams[video_.index]->time_base;
            videoTimeBase_ = av_q2d(base);
        }
        return true;
    }

    int width() const override { return video_.codec ? video_.codec->width : 0; }
    int height() const override { return video_.codec ? video_.codec->height : 0; }
    int audioRate() const override { return audio_.codec ? outRate_ : 0; }
    int audioChannels() const override { return audio_.codec ? outChannels_ : 0; }

    size_t readAudio(uint8_t* out, size_t bytes) override {
        if (!audio_.codec) return 0;
        const size_t frameBytes = size_t(outChannels_) * 2;
        bytes -= bytes % frameBytes;
        size_t done = 0;
        while (done < bytes) {
            if (pendingPos_ < pending_.size()) {
                const size_t n = std::min(bytes - done, pending_.size() - pendingPos_);
                std::memcpy(out + done, pending_.data() + pendingPos_, n);
                pendingPos_ += n;
                done += n;
                continue;
            }
            if (audio_.ended || !decodeAudio()) break;
        }
        return done;
    }

    bool advanceVideo(double seconds) override {
        if (!video_.codec) return false;
        bool changed = false;
        while (!video_.ended) {
            if (!nextFrameReady_) {
                if (!receive(video_, videoFrame_)) break;
                nextFrameReady_ = true;
                nextDue_ = dueTime(*videoFrame_);
            }
            const double due = nextDue_;
            if (due > seconds && hasPicture_) break;
            // The new picture replaces one that was decoded but never returned: that one dropped.
            if (changed) ++dropped_;
            av_frame_unref(picture_);
            av_frame_move_ref(picture_, videoFrame_);
            nextFrameReady_ = false;
            hasPicture_ = true;
            changed = true;
        }
        if (changed) ++shown_;
        return changed;
    }

    bool videoEnded() const override { return !video_.codec || (video_.ended && !nextFrameReady_); }

    void scalePicture(uint8_t* bgra, int width, int height, int pitchBytes) override {
        if (!hasPicture_ || width <= 0 || height <= 0) return;
        scaler_ = sws_getCachedContext(scaler_, picture_->width, picture_->height,
                                       static_cast<AVPixelFormat>(picture_->format), width, height,
                                       AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler_) return;
        uint8_t* planes[4] = {bgra, nullptr, nullptr, nullptr};
        int pitches[4] = {pitchBytes, 0, 0, 0};
        sws_scale(scaler_, picture_->data, picture_->linesize, 0, picture_->height, planes, pitches);
    }

    uint64_t shownFrames() const override { return shown_; }
    uint64_t droppedFrames() const override { return dropped_; }

private:
    // When a picture is due, in seconds from the first one. Pictures without a time of their own
    // (containers that store only decoding times) follow the one before by a frame's duration.
    double dueTime(const AVFrame& frame) {
        int64_t pts = frame.pts;
        if (pts == AV_NOPTS_VALUE) pts = sawPts_ ? expectedPts_ : 0;
        if (!sawPts_) firstPts_ = pts;
        sawPts_ = true;
        int64_t duration = frame.pkt_duration;
        if (duration <= 0) {
            const AVStream* stream = format_->streams[video_.index];
            const AVRational rate =
                stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
            duration = rate.num > 0 && rate.den > 0 ? av_rescale_q(1, av_inv_q(rate), stream->time_base) : 1;
        }
        expectedPts_ = pts + std::max<int64_t>(duration, 1);
        return double(pts - firstPts_) * videoTimeBase_;
    }

    static bool fail(std::string& error, const std::string& why) {
        error = why;
        return false;
    }

    void openStream(Stream& stream, AVMediaType type, std::string& error) {
        const AVCodec* decoder = nullptr;
        const int index = av_find_best_stream(format_, type, -1, -1, &decoder, 0);
        if (index < 0 || !decoder) return;
        stream.codec = avcodec_alloc_context3(decoder);
        if (!stream.codec) return;
        int code = avcodec_parameters_to_context(stream.codec, format_->streams[index]->codecpar);
        if (code >= 0) {
            stream.codec->thread_count = 0;
            code = avcodec_open2(stream.codec, decoder, nullptr);
        }
        if (code < 0) {
            error = std::string("cannot decode ") + av_get_media_type_string(type) + ": " + averror(code);
            avcodec_free_context(&stream.codec);
            return;
        }
        stream.index = index;
    }

    void closeStream(Stream& stream) {
        avcodec_free_context(&stream.codec);
        stream.index = -1;
        stream.queue.clear();
    }

    bool openResampler(std::string& error) {
        AVCodecContext* codec = audio_.codec;
        outRate_ = std::clamp(codec->sample_rate, 8000, 192000);
        outChannels_ = codec->ch_layout.nb_channels == 1 ? 1 : 2;
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, outChannels_);
        AVChannelLayout inLayout;
        if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || codec->ch_layout.nb_channels <= 0) {
            av_channel_layout_default(&inLayout, std::max(1, codec->ch_layout.nb_channels));
        } else {
            av_channel_layout_copy(&inLayout, &codec->ch_layout);
        }
        const int code = swr_alloc_set_opts2(&resampler_, &outLayout, AV_SAMPLE_FMT_S16, outRate_, &inLayout,
                                             codec->sample_fmt, codec->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        if (code < 0 || swr_init(resampler_) < 0) {
            error = "cannot convert the sound";
            return false;
        }
        return true;
    }

    // The next packet of `stream`, demuxing (and queueing the other stream's packets) as needed.
    PacketPtr nextPacket(Stream& stream) {
        if (!stream.queue.empty()) {
            PacketPtr packet = std::move(stream.queue.front());
            stream.queue.pop_front();
            return packet;
        }
        for (;;) {
            if (demuxEnded_) return nullptr;
            PacketPtr packet(av_packet_alloc());
            if (!packet) return nullptr;
            if (av_read_frame(format_, packet.get()) < 0) {
                demuxEnded_ = true;
                return nullptr;
            }
            if (packet->stream_index == stream.index) return packet;
            Stream* other = packet->stream_index == video_.index   ? &video_
                            : packet->stream_index == audio_.index ? &audio_
                                                                   : nullptr;
            if (!other || !other->codec) continue;
            // The other stream is not being pulled as fast: drop its oldest packet rather than grow.
            if (other->queue.size() >= kMaxQueuedPackets) other->queue.pop_front();
            other->queue.push_back(std::move(packet));
        }
    }

    // Receives the stream's next frame into `frame`; false at its end or on a decoding error.
    bool receive(Stream& stream, AVFrame* frame) {
        for (;;) {
            const int code = avcodec_receive_frame(stream.codec, frame);
            if (code == 0) return true;
            if (code != AVERROR(EAGAIN) || stream.flushed) {
                stream.ended = true;
                return false;
            }
            // A null packet (the file's end) flushes the decoder. A damaged packet is refused and
            // passed over; a decoder that refuses everything ends at the file's end.
            PacketPtr packet = nextPacket(stream);
            (void)avcodec_send_packet(stream.codec, packet.get());
            if (!packet) stream.flushed = true;
        }
    }

    bool decodeAudio() {
        if (!receive(audio_, audioFrame_)) {
            // Whatever the converter still holds comes out once.
            return drainResampler();
        }
        AVFrame* frame = audioFrame_;
        const int outSamples = swr_get_out_samples(resampler_, frame->nb_samples);
        if (outSamples < 0) return false;
        pending_.resize(size_t(outSamples) * outChannels_ * 2);
        uint8_t* out[1] = {pending_.data()};
        const int got = swr_convert(resampler_, out, outSamples,
                                    const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        av_frame_unref(frame);
        pending_.resize(got > 0 ? size_t(got) * outChannels_ * 2 : 0);
        pendingPos_ = 0;
        return true;
    }

    bool drainResampler() {
        if (drained_) return false;
        drained_ = true;
        const int outSamples = swr_get_out_samples(resampler_, 0);
        if (outSamples <= 0) return false;
        pending_.resize(size_t(outSamples) * outChannels_ * 2);
        uint8_t* out[1] = {pending_.data()};
        const int got = swr_convert(resampler_, out, outSamples, nullptr, 0);
        pending_.resize(got > 0 ? size_t(got) * outChannels_ * 2 : 0);
        pendingPos_ = 0;
        return !pending_.empty();
    }

    AVFormatContext* format_ = nullptr;
    Stream video_;
    Stream audio_;
    bool demuxEnded_ = false;
    AVFrame* videoFrame_ = nullptr;  // the next picture, received but not yet due
    AVFrame* audioFrame_ = nullptr;
    AVFrame* picture_ = nullptr;   // the current picture
    bool nextFrameReady_ = false;  // videoFrame_ holds a picture
    bool hasPicture_ = false;
    double videoTimeBase_ = 0.0;
    int64_t firstPts_ = 0;
    int64_t expectedPts_ = 0;
    bool sawPts_ = false;
    double nextDue_ = 0.0;
    SwsContext* scaler_ = nullptr;
    SwrContext* resampler_ = nullptr;
    int outRate_ = 0;
    int outChannels_ = 0;
    std::vector<uint8_t> pending_;
    size_t pendingPos_ = 0;
    bool drained_ = false;
    uint64_t shown_ = 0;
    uint64_t dropped_ = 0;
};

}  // namespace
}  // namespace velorin::platform

// The library's one entry point (movie.cpp): a new movie the caller owns, or null with the reason.
extern "C" __attribute__((visibility("default"))) velorin::platform::Movie* velorinOpenMovie(
    const char* path, std::string* error) {
    av_log_set_level(AV_LOG_QUIET);
    auto movie = std::make_unique<velorin::platform::FfmpegMovie>();
    if (!movie->open(path, *error)) return nullptr;
    return movie.release();
}
