// The movie module (libtaleloom_movie.so): the decoder that calls FFmpeg's
// libraries, loaded by CMovieDecoder::Open the first time a movie opens, so a game
// that plays none never maps them.
#include "sound/MovieDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <deque>
#include <mutex>

namespace {

// Only plain files are read, and only containers that hold their own streams: a
// playlist, a concatenation list or a reference movie could lead elsewhere.
constexpr const char* kProtocols = "file";
// These are demuxer names. One alias that matches is enough, so "mov" admits MP4 files and
// "matroska" admits WebM.
constexpr const char* kDemuxers = "avi,matroska,mov,mpeg,asf";
// Compressed pictures kept while the sound is read ahead of them, and decoded
// sound kept while pictures are read ahead of it: bounds for badly interleaved
// files. What goes beyond is dropped rather than held.
constexpr size_t kMaxQueuedPackets = 900;
constexpr uint32_t kMaxQueuedAudioSeconds = 30;
// Stands in for the picture length when the stream gives no usable frame rate: 40 ms is 25
// pictures a second.
constexpr int64_t kDefaultFrameMs = 40;

// The FFmpeg free functions below take the address of a pointer and null it. That clears just the
// deleter's own copy, which is enough because unique_ptr has already let go of the object.
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct InputClose {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct SwrFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// The log level is one setting for the whole process, so it is set once however many movies open.
// Messages less severe than fatal are dropped.
void QuietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

// Returns an opened decoder for the stream, or null when FFmpeg has none for its codec or any step
// fails; the half-made context is then freed by its unique_ptr.
std::unique_ptr<AVCodecContext, CodecFree> OpenCodec(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) return nullptr;
    std::unique_ptr<AVCodecContext, CodecFree> ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), stream->codecpar) < 0) return nullptr;
    // One thread means decoding runs inside the caller's own call, with no worker threads.
    ctx->thread_count = 1;
    // The decoder needs the unit of the packet timestamps to work out times of its own.
    ctx->pkt_timebase = stream->time_base;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return nullptr;
    return ctx;
}

class FfmpegDecoder final : public CMovieDecoder {
public:
    // Must succeed before any other method is called, since DurationMs and the decoding paths use
    // input_ unchecked. An audioRate of 0 leaves the sound out. A chosen stream whose decoder
    // cannot be opened fails the whole movie.
    bool Init(const std::string& path, uint32_t audioRate) {
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", kProtocols, 0);
        av_dict_set(&options, "format_whitelist", kDemuxers, 0);
        AVFormatContext* raw = nullptr;
        // The explicit prefix keeps a path with a colon in it from being read as some other
        // protocol.
        const std::string url = "file:" + path;
        const int opened = avformat_open_input(&raw, url.c_str(), nullptr, &options);
        // avformat_open_input leaves the options it did not use in the dictionary, so it is freed
        // on success and failure alike.
        av_dict_free(&options);
        if (opened < 0) return false;
        input_.reset(raw);
        if (avformat_find_stream_info(input_.get(), nullptr) < 0) return false;
        // Some containers do not begin at time 0. ToMs subtracts this offset, in microseconds, so
        // that picture and sound times count from the movie's start.
        if (input_->start_time != AV_NOPTS_VALUE) startUs_ = input_->start_time;

        videoIndex_ = av_find_best_stream(input_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        audioIndex_ =
            audioRate > 0 ? av_find_best_stream(input_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) : -1;
        if (videoIndex_ < 0 && audioIndex_ < 0) return false;
        if (videoIndex_ >= 0) {
            const AVStream* s = input_->streams[videoIndex_];
            video_ = OpenCodec(s);
            if (!video_ || video_->width <= 0 || video_->height <= 0) return false;
            // The average rate is preferred. 25/1 gives 40 ms and 30000/1001 gives 33 ms; the
            // lower bound of 1 keeps a picture from having no length.
            const AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
            if (rate.num > 0 && rate.den > 0)
                frameMs_ = std::max<int64_t>(1, av_rescale(1000, rate.den, rate.num));
        }
        if (audioIndex_ >= 0) {
            audio_ = OpenCodec(input_->streams[audioIndex_]);
            if (!audio_) return false;
            audioRate_ = audioRate;
        }
        packet_.reset(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        return packet_ && frame_;
    }

    int Width() const override { return video_ ? video_->width : 0; }
    int Height() const override { return video_ ? video_->height : 0; }
    bool HasVideo() const override { return video_ != nullptr; }
    bool HasAudio() const override { return audio_ != nullptr; }
    // FFmpeg counts the duration in microseconds; an unknown one is negative and is reported as 0.
    int64_t DurationMs() const override { return input_->duration > 0 ? input_->duration / 1000 : 0; }
    int64_t AudioStartMs() const override { return audioStartMs_; }
    // Being drained is not enough: resampled sound may still wait in pending_ for ReadAudio.
    bool AudioEnded() const override { return audio_ == nullptr || (audioDrained_ && pending_.empty()); }

    // Asks the decoder for a picture first and feeds it one packet only when it wants more.
    // Reading on for a video packet may decode sound into pending_ on the way. False means that no
    // further picture will come.
    bool NextFrame(int width, int height, Frame* out) override {
        if (!video_ || videoEnded_) return false;
        for (;;) {
            const int got = avcodec_receive_frame(video_.get(), frame_.get());
            if (got == 0) {
                const bool ok = Convert(width, height, out);
                av_frame_unref(frame_.get());
                if (ok) return true;
                // A picture that cannot be converted is passed over, and the next one is tried.
                continue;
            }
            if (got != AVERROR(EAGAIN)) break;
            if (videoPackets_.empty()) {
                if (Demux()) continue;
                // At the end of the input a null packet is sent once, which makes the decoder give
                // out the pictures it still holds back. When it wants input again after that, the
                // video is over.
                if (videoFlushed_) break;
                avcodec_send_packet(video_.get(), nullptr);
                videoFlushed_ = true;
                continue;
            }
            // A packet the decoder refuses (damaged data) is skipped.
            if (avcodec_send_packet(video_.get(), videoPackets_.front().get()) != AVERROR(EAGAIN))
                videoPackets_.pop_front();
        }
        videoEnded_ = true;
        return false;
    }

    // Appends up to `frames` stereo pairs to `out` and returns how many. Fewer does not by itself
    // mean the end; AudioEnded tells that.
    uint32_t ReadAudio(uint32_t frames, std::vector<int16_t>* out) override {
        if (!audio_) return 0;
        while (pending_.size() / 2 < frames && !audioDrained_) {
            // Reading further would make Demux drop pictures, so the call settles for the sound at
            // hand until NextFrame has taken some packets.
            if (videoPackets_.size() >= kMaxQueuedPackets) break;
            if (!Demux()) DrainAudio();
        }
        const size_t n = std::min<size_t>(pending_.size() / 2, frames);
        out->insert(out->end(), pending_.begin(), pending_.begin() + long(n * 2));
        pending_.erase(pending_.begin(), pending_.begin() + long(n * 2));
        return uint32_t(n);
    }

private:
    // Turns a stream timestamp into milliseconds from the movie's start. With a start of 500000 µs
    // and a 1/90000 base, the start is 45000 ticks, so timestamp 90000 gives 500 ms. A missing
    // timestamp gives -1, and one before the start is negative too; callers handle both alike.
    int64_t ToMs(int64_t ts, AVRational base) const {
        if (ts == AV_NOPTS_VALUE) return -1;
        const int64_t start = av_rescale_q(startUs_, AVRational{1, AV_TIME_BASE}, base);
        return av_rescale_q(ts - start, base, AVRational{1, 1000});
    }

    // One packet of the file; false once the input is over.
    bool Demux() {
        if (inputEnded_) return false;
        // A read error counts as the end of the input, just as a true end does.
        if (av_read_frame(input_.get(), packet_.get()) < 0) {
            inputEnded_ = true;
            return false;
        }
        if (packet_->stream_index == audioIndex_) {
            // Sound is decoded at once while pictures stay compressed, because decoded pictures
            // take far more memory.
            DecodeAudio(packet_.get());
        } else if (packet_->stream_index == videoIndex_) {
            if (videoPackets_.size() < kMaxQueuedPackets) {
                PacketPtr copy(av_packet_alloc());
                if (copy) {
                    // The move leaves packet_ blank, so the unref below does nothing to the queued
                    // data; it releases packets that were not queued.
                    av_packet_move_ref(copy.get(), packet_.get());
                    videoPackets_.push_back(std::move(copy));
                }
            }
        }
        av_packet_unref(packet_.get());
        return true;
    }

    // Two stages hold sound back: the decoder is flushed with a null packet, then the resampler
    // with no input. The order matters, as the decoder's last frames pass through the resampler.
    void DrainAudio() {
        if (audioDrained_) return;
        DecodeAudio(nullptr);
        if (resampler_) Resample(nullptr, 0);
        audioDrained_ = true;
    }

    void DecodeAudio(const AVPacket* packet) {
        // A refused packet is skipped, but the null flush always goes on to collect what is left.
        if (avcodec_send_packet(audio_.get(), packet) < 0 && packet != nullptr) return;
        // NextFrame shares this frame. It calls Demux only after a receive that yielded nothing,
        // so no picture is overwritten here.
        AVFrame* f = frame_.get();
        while (avcodec_receive_frame(audio_.get(), f) == 0) {
            if (!audioStarted_) {
                const int64_t at = ToMs(f->best_effort_timestamp, input_->streams[audioIndex_]->time_base);
                // Only the first decoded frame sets the start; a missing or earlier time becomes
                // 0.
                audioStartMs_ = std::max<int64_t>(0, at);
                audioStarted_ = true;
            }
            // The sound format may change in mid-stream, and the resampler is built for one input
            // format only.
            if (!resampler_ || f->sample_rate != inRate_ || f->format != inFormat_ ||
                av_channel_layout_compare(&f->ch_layout, &inLayout_) != 0)
                MakeResampler(*f);
            if (resampler_) Resample(const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
            av_frame_unref(f);
        }
    }

    void MakeResampler(const AVFrame& f) {
        resampler_.reset();
        av_channel_layout_uninit(&inLayout_);
        AVChannelLayout in{};
        // Some files give just a channel count; the usual layout for that count is then assumed,
        // so 2 becomes stereo.
        if (f.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&f.ch_layout) == 0)
            av_channel_layout_default(&in, std::max(1, f.ch_layout.nb_channels));
        else
            av_channel_layout_copy(&in, &f.ch_layout);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext* swr = nullptr;
        if (f.sample_rate > 0 &&
            swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, int(audioRate_), &in,
                                AVSampleFormat(f.format), f.sample_rate, 0, nullptr) == 0 &&
            swr_init(swr) == 0) {
            resampler_.reset(swr);
        } else {
            swr_free(&swr);
        }
        // Keeps the frame's own layout, not the assumed one, because DecodeAudio compares it with
        // the next frame's. Otherwise a frame without a layout would rebuild the resampler each
        // time.
        av_channel_layout_copy(&inLayout_, &f.ch_layout);
        av_channel_layout_uninit(&in);
        inRate_ = f.sample_rate;
        inFormat_ = f.format;
    }

    void Resample(const uint8_t** in, int count) {
        const int room = swr_get_out_samples(resampler_.get(), count);
        if (room <= 0) return;
        std::vector<int16_t> buf(size_t(room) * 2);
        uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(buf.data())};
        const int made = swr_convert(resampler_.get(), outPlanes, room, in, count);
        if (made <= 0) return;
        // Counted in single samples, two to a frame: at 44100 Hz the limit is 2646000. Both the
        // limit and pending_ are even, so a cut never splits a stereo pair.
        const size_t cap = size_t(audioRate_) * 2 * kMaxQueuedAudioSeconds;
        const size_t keep = std::min(size_t(made) * 2, cap > pending_.size() ? cap - pending_.size() : 0);
        pending_.insert(pending_.end(), buf.begin(), buf.begin() + long(keep));
    }

    // Scales the picture in frame_ to the wanted size, as 4-byte pixels with blue in the lowest
    // byte, and works out when it is shown and for how long.
    bool Convert(int width, int height, Frame* out) {
        const AVFrame& f = *frame_;
        if (f.width <= 0 || f.height <= 0 || f.format < 0) return false;
        const int w = std::clamp(width, 1, kMaxSide), h = std::clamp(height, 1, kMaxSide);
        // Area averaging is used when either side shrinks, bilinear otherwise.
        const int flags = (w < f.width || h < f.height) ? SWS_AREA : SWS_BILINEAR;
        // The call returns the old scaler if nothing changed, else frees it and makes another, so
        // ownership must be released to it first.
        scaler_.reset(sws_getCachedContext(scaler_.release(), f.width, f.height, AVPixelFormat(f.format), w,
                                           h, AV_PIX_FMT_BGR0, flags, nullptr, nullptr, nullptr));
        if (!scaler_) return false;
        out->pixels.resize(size_t(w) * size_t(h));
        uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(out->pixels.data()), nullptr, nullptr, nullptr};
        const int stride[4] = {w * 4, 0, 0, 0};
        if (sws_scale(scaler_.get(), f.data, f.linesize, 0, f.height, dst, stride) <= 0) return false;
        out->width = w;
        out->height = h;
        const AVRational base = input_->streams[videoIndex_]->time_base;
        const int64_t at = ToMs(f.best_effort_timestamp, base);
        // A picture without a usable time follows the one before: after one at 80 ms lasting 40
        // ms, it starts at 120 ms.
        out->startMs = at >= 0 ? at : nextMs_;
        const int64_t length =
            f.pkt_duration > 0 ? av_rescale_q(f.pkt_duration, base, AVRational{1, 1000}) : 0;
        out->durationMs = length > 0 ? length : frameMs_;
        nextMs_ = out->startMs + out->durationMs;
        return true;
    }

    std::unique_ptr<AVFormatContext, InputClose> input_;
    std::unique_ptr<AVCodecContext, CodecFree> video_;
    std::unique_ptr<AVCodecContext, CodecFree> audio_;
    std::unique_ptr<SwrContext, SwrFree> resampler_;
    std::unique_ptr<SwsContext, SwsFree> scaler_;
    PacketPtr packet_;
    std::unique_ptr<AVFrame, FrameFree> frame_;
    std::deque<PacketPtr> videoPackets_;
    std::deque<int16_t> pending_;  // resampled stereo sound not yet taken
    AVChannelLayout inLayout_{};
    int inRate_ = 0;
    int inFormat_ = -1;
    int videoIndex_ = -1;
    int audioIndex_ = -1;
    uint32_t audioRate_ = 0;
    int64_t startUs_ = 0;
    int64_t frameMs_ = kDefaultFrameMs;
    int64_t nextMs_ = 0;
    int64_t audioStartMs_ = 0;
    bool audioStarted_ = false;
    bool inputEnded_ = false;
    bool videoFlushed_ = false;
    bool videoEnded_ = false;
    bool audioDrained_ = false;

public:
    // The layout is a plain struct that can own a channel map, so it needs this call; the smart
    // pointers free the rest.
    ~FfmpegDecoder() override { av_channel_layout_uninit(&inLayout_); }
};

}  // namespace

// C linkage and default visibility keep the plain name findable in the loaded library.
extern "C" __attribute__((visibility("default"))) int taleloom_movie_abi() { return kMovieModuleAbi; }

// The caller owns the decoder returned. Null covers every failure, from a null path to an
// unreadable file.
extern "C" __attribute__((visibility("default"))) CMovieDecoder* taleloom_movie_open(const char* path,
                                                                                     uint32_t audioRate) {
    if (path == nullptr) return nullptr;
    try {
        QuietLibraries();
        auto decoder = std::make_unique<FfmpegDecoder>();
        if (!decoder->Init(path, audioRate)) return nullptr;
        return decoder.release();
    } catch (...) {
        // Nothing crosses the C boundary: an allocation that fails is a movie that does not open.
        return nullptr;
    }
}
