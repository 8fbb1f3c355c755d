/*
 * Renders a list of timed scenes into a movie file through FFmpeg. WriteMovie makes one Writer per
 * file; its Write opens the container and encoders, alternates sound and pictures, then flushes
 * the encoders and writes the trailer. Pictures and samples both look up their scene by time in
 * milliseconds, and both pass through Drain, which moves packets from an encoder to the container.
 * A build without TALELOOM_MOVIE keeps the length sum, but its WriteMovie just reports an error.
 */
#include "tools/movie/MovieWriter.h"

#include <algorithm>
#include <cmath>

#if TALELOOM_MOVIE
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}
#endif

namespace tlmovie {

uint32_t LengthMs(const MovieSpec& spec) {
    uint32_t total = 0;
    for (const Scene& s : spec.scenes) total += s.ms;
    return total;
}

#if TALELOOM_MOVIE

namespace {

// Each scene covers its start but not its end: with scenes of 100 and 200 ms, 99 falls in the
// first and 100 in the second. A time past the end gives the last scene; null comes back only when
// there are no scenes.
const Scene* SceneAt(const MovieSpec& spec, uint32_t ms) {
    uint32_t from = 0;
    for (const Scene& s : spec.scenes) {
        if (ms < from + s.ms) return &s;
        from += s.ms;
    }
    return spec.scenes.empty() ? nullptr : &spec.scenes.back();
}

class Writer {
public:
    explicit Writer(const MovieSpec& spec) : spec_(spec) {}
    // Also runs after a failure halfway, when some members are still null. The file is closed
    // before the context that holds its handle is freed.
    ~Writer() {
        avcodec_free_context(&video_);
        avcodec_free_context(&audio_);
        av_frame_free(&picture_);
        av_frame_free(&sound_);
        av_packet_free(&packet_);
        sws_freeContext(scaler_);
        if (out_) {
            if (out_->pb) avio_closep(&out_->pb);
            avformat_free_context(out_);
        }
    }

    bool Write(const std::string& path, std::string* error) {
        if (spec_.scenes.empty() || spec_.width <= 0 || spec_.height <= 0 || spec_.fps <= 0)
            return Fail(error, "nothing to write");
        if (avformat_alloc_output_context2(&out_, nullptr, spec_.container.c_str(), path.c_str()) < 0)
            return Fail(error, "no container " + spec_.container);
        packet_ = av_packet_alloc();
        // The encoders open before the header is written, because the header is made from the
        // stream parameters they fill in.
        if (spec_.video && !OpenVideo())
            return Fail(error, "cannot open the video encoder " + spec_.videoCodec);
        if (spec_.audio && !OpenAudio()) return Fail(error, "cannot open the PCM encoder");
        if (avio_open(&out_->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
            return Fail(error, "cannot write " + path);
        if (avformat_write_header(out_, nullptr) < 0) return Fail(error, "cannot write the header");
        const uint32_t length = LengthMs(spec_);
        const uint32_t soundLength = spec_.audioMs > 0 ? std::min(spec_.audioMs, length) : length;
        // Rounds down, so a partial last picture is dropped: 1010 ms at 25 fps gives 25 pictures.
        const int64_t frames = int64_t(length) * spec_.fps / 1000;
        // The sound of each picture's time goes just before the picture.
        for (int64_t i = 0; i < frames; ++i) {
            // At 25 fps and 22050 Hz, picture 0 ends at 40 ms, so 882 samples go out ahead of it.
            // Once the sound length is reached, further calls write nothing.
            const uint32_t end = uint32_t((i + 1) * 1000 / spec_.fps);
            if (spec_.audio && !WriteSoundUntil(std::min(Samples(end), Samples(soundLength))))
                return Fail(error, "cannot encode the sound");
            if (spec_.video && !WritePicture(i, uint32_t(i * 1000 / spec_.fps)))
                return Fail(error, "cannot encode a picture");
        }
        // Adds the sound left after the last whole picture; for 1010 ms that is 22270 - 22050 =
        // 220 samples.
        if (spec_.audio && !WriteSoundUntil(Samples(soundLength)))
            return Fail(error, "cannot encode the sound");
        // A null frame tells an encoder that no more input comes, so it hands over the packets it
        // still holds. This has to happen before the trailer.
        if ((video_ && !Drain(video_, videoStream_, nullptr)) ||
            (audio_ && !Drain(audio_, audioStream_, nullptr)))
            return Fail(error, "cannot finish the streams");
        if (av_write_trailer(out_) < 0) return Fail(error, "cannot write the trailer");
        return true;
    }

private:
    static bool Fail(std::string* error, const std::string& text) {
        if (error) *error = text;
        return false;
    }
    int64_t Samples(uint32_t ms) const { return int64_t(ms) * spec_.audioRate / 1000; }

    // Must run before avcodec_open2, since the encoder reads the global header flag when it opens.
    AVStream* NewStream(AVCodecContext* ctx) {
        if (out_->oformat->flags & AVFMT_GLOBALHEADER) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        return avformat_new_stream(out_, nullptr);
    }

    bool OpenVideo() {
        const AVCodec* codec = avcodec_find_encoder_by_name(spec_.videoCodec.c_str());
        if (!codec) return false;
        video_ = avcodec_alloc_context3(codec);
        if (!video_) return false;
        video_->width = spec_.width;
        video_->height = spec_.height;
        video_->time_base = AVRational{1, spec_.fps};
        video_->framerate = AVRational{spec_.fps, 1};
        video_->gop_size = 12;
        video_->pix_fmt = spec_.videoCodec == "mjpeg" ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
        // Near-lossless: tests read the colours back.
        video_->flags |= AV_CODEC_FLAG_QSCALE;
        video_->global_quality = FF_QP2LAMBDA * 2;
        videoStream_ = NewStream(video_);
        if (!videoStream_ || avcodec_open2(video_, codec, nullptr) < 0) return false;
        // Only a request: writing the header may change it, so Drain rescales to whatever the
        // stream has by then.
        videoStream_->time_base = video_->time_base;
        if (avcodec_parameters_from_context(videoStream_->codecpar, video_) < 0) return false;
        picture_ = av_frame_alloc();
        if (!picture_) return false;
        picture_->format = video_->pix_fmt;
        picture_->width = spec_.width;
        picture_->height = spec_.height;
        if (av_frame_get_buffer(picture_, 0) < 0) return false;
        // The sizes are equal, so this converts just the pixel format. BGR0 in memory is a
        // little-endian 0x00RRGGBB word, as in rgb_.
        scaler_ = sws_getContext(spec_.width, spec_.height, AV_PIX_FMT_BGR0, spec_.width, spec_.height,
                                 video_->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
        rgb_.resize(size_t(spec_.width) * size_t(spec_.height));
        return scaler_ != nullptr;
    }

    bool OpenAudio() {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        if (!codec) return false;
        audio_ = avcodec_alloc_context3(codec);
        if (!audio_) return false;
        audio_->sample_fmt = AV_SAMPLE_FMT_S16;
        audio_->sample_rate = int(spec_.audioRate);
        audio_->time_base = AVRational{1, int(spec_.audioRate)};
        const AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        if (av_channel_layout_copy(&audio_->ch_layout, &mono) < 0) return false;
        audioStream_ = NewStream(audio_);
        if (!audioStream_ || avcodec_open2(audio_, codec, nullptr) < 0) return false;
        audioStream_->time_base = audio_->time_base;
        if (avcodec_parameters_from_context(audioStream_->codecpar, audio_) < 0) return false;
        sound_ = av_frame_alloc();
        return sound_ != nullptr;
    }

    // Sends one frame, or null to flush, and writes out the packets that are ready. A frame may
    // yield none or several: EAGAIN means the encoder wants more input and EOF that flushing is
    // done, so both count as success.
    bool Drain(AVCodecContext* ctx, AVStream* stream, AVFrame* frame) {
        if (avcodec_send_frame(ctx, frame) < 0) return false;
        for (;;) {
            const int got = avcodec_receive_packet(ctx, packet_);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0) return false;
            av_packet_rescale_ts(packet_, ctx->time_base, stream->time_base);
            packet_->stream_index = stream->index;
            // Takes over the packet's data and leaves packet_ blank for the next receive, so no
            // unref is needed.
            if (av_interleaved_write_frame(out_, packet_) < 0) return false;
        }
    }

    bool WritePicture(int64_t index, uint32_t ms) {
        const Scene* scene = SceneAt(spec_, ms);
        std::fill(rgb_.begin(), rgb_.end(), scene ? scene->rgb : 0);
        if (spec_.draw) spec_.draw(ms, rgb_.data());
        // The encoder may still hold a reference to the previous picture's buffer; in that case
        // this switches to a copy, so the pixels it reads don't change.
        if (av_frame_make_writable(picture_) < 0) return false;
        const uint8_t* src[1] = {reinterpret_cast<const uint8_t*>(rgb_.data())};
        const int stride[1] = {spec_.width * 4};
        sws_scale(scaler_, src, stride, 0, spec_.height, picture_->data, picture_->linesize);
        picture_->pts = index;
        return Drain(video_, videoStream_, picture_);
    }

    // Synthesises samples from soundAt_ up to, but not including, `until`, in chunks of at most
    // 1024: 2205 samples go out as 1024, 1024 and 157.
    bool WriteSoundUntil(int64_t until) {
        constexpr int kChunk = 1024;
        while (soundAt_ < until) {
            const int n = int(std::min<int64_t>(kChunk, until - soundAt_));
            av_frame_unref(sound_);
            sound_->format = AV_SAMPLE_FMT_S16;
            sound_->sample_rate = int(spec_.audioRate);
            sound_->nb_samples = n;
            const AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
            if (av_channel_layout_copy(&sound_->ch_layout, &mono) < 0 || av_frame_get_buffer(sound_, 0) < 0)
                return false;
            auto* samples = reinterpret_cast<int16_t*>(sound_->data[0]);
            for (int k = 0; k < n; ++k) {
                const int64_t at = soundAt_ + k;
                const Scene* scene = SceneAt(spec_, uint32_t(at * 1000 / spec_.audioRate));
                const double hz = scene ? scene->toneHz : 0;
                // The phase is accumulated rather than computed from the time, so a new tone
                // carries on from the same point of the wave without a jump.
                phase_ += 2 * M_PI * hz / spec_.audioRate;
                samples[k] = hz > 0 ? int16_t(std::lround(spec_.amplitude * std::sin(phase_))) : 0;
            }
            sound_->pts = soundAt_;
            soundAt_ += n;
            if (!Drain(audio_, audioStream_, sound_)) return false;
        }
        return true;
    }

    // Held by reference, so the spec must outlive the Writer.
    const MovieSpec& spec_;
    AVFormatContext* out_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    AVFrame* picture_ = nullptr;
    AVFrame* sound_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    std::vector<uint32_t> rgb_;
    int64_t soundAt_ = 0;
    double phase_ = 0;
};

}  // namespace

bool Available() { return true; }

bool WriteMovie(const std::string& path, const MovieSpec& spec, std::string* error) {
    // Applies to the whole process, not just to this movie.
    av_log_set_level(AV_LOG_ERROR);
    Writer writer(spec);
    return writer.Write(path, error);
}

#else

bool Available() { return false; }

bool WriteMovie(const std::string&, const MovieSpec&, std::string* error) {
    if (error) *error = "this build has no movie encoders";
    return false;
}

#endif

}  // namespace tlmovie
