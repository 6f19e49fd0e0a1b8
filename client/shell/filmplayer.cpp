/*
 * Plays AVI films with FFmpeg. Open finds the first picture stream, picks its codec (a private
 * handler only while it is installed in cine.cpp's registry) and decodes one picture to prove the
 * film plays and to learn its size. The whole sound track is read through a second, separate
 * format context. Play rewinds and starts a worker thread that paces the decoded pictures against
 * a steady clock and posts each one to the object's thread, tagged with a generation number. Stop
 * and each new Play raise that number, so posts from an earlier run are dropped. The worker is
 * always joined before the decoder is freed or used by DecodeAll.
 */
#include "filmplayer.h"

#include "cine.h"

#include <QMetaObject>

#include <chrono>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

// The audio output's sample rate, which the header's sound format promises.
constexpr int kSoundRate = 44100;

// FFmpeg's free functions take the address of the pointer; each deleter hands over its own copy,
// and the unique_ptr is not read again.
struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwrFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// The AVI header says all we need (size, rate, handler, sound format), so the streams
// are not probed: probing a stream FFmpeg cannot decode would read megabytes for nothing.
FormatPtr OpenFormat(const std::string& path) {
    // The static is initialised once per process, so FFmpeg's logging is cut down to errors on the
    // first film opened and never set again.
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    (void)quiet;
    AVFormatContext* f = nullptr;
    if (avformat_open_input(&f, path.c_str(), nullptr, nullptr) < 0) return nullptr;
    return FormatPtr(f);
}

// Lowercases each of the four packed bytes, so a tag written "MGXV" in the file still matches
// FourCC("mgxv").
uint32_t LowerTag(uint32_t tag) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t c = uint8_t(tag >> (8 * i));
        if (c >= 'A' && c <= 'Z') c = uint8_t(c - 'A' + 'a');
        out |= uint32_t(c) << (8 * i);
    }
    return out;
}

// The codec to decode a picture stream with. The films carry a private handler code that
// FFmpeg does not know; it is MPEG-4 Part 2 inside, and it is ours to decode only while
// the session has that handler installed, as the player would need its driver.
AVCodecID PictureCodec(const AVCodecParameters* par, std::string& error) {
    // A codec FFmpeg already recognised is used as it is; only unknown tags fall through to the
    // handler checks.
    if (par->codec_id != AV_CODEC_ID_NONE) return par->codec_id;
    if (LowerTag(par->codec_tag) == FourCC("mgxv")) {
        if (VideoHandlerInstalled(FourCC("mgxv"))) return AV_CODEC_ID_MPEG4;
        error = "video handler mgxv not installed";
        return AV_CODEC_ID_NONE;
    }
    char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
    av_fourcc_make_string(tag, par->codec_tag);
    error = std::string("unknown video handler ") + tag;
    return AV_CODEC_ID_NONE;
}

// codec_id is set after the parameters are copied, because PictureCodec may replace an unknown id
// with MPEG-4. pkt_timebase lets the decoder read the packets' timestamps in the stream's units.
// On any failure the context is freed by CodecPtr and null is returned.
CodecPtr OpenCodec(const AVStream* stream, AVCodecID id, int threads) {
    const AVCodec* codec = avcodec_find_decoder(id);
    if (!codec) return nullptr;
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), stream->codecpar) < 0) return nullptr;
    ctx->codec_id = id;
    ctx->pkt_timebase = stream->time_base;
    ctx->thread_count = threads;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return nullptr;
    return ctx;
}

// The whole sound track at once: the films are short, and the audio output plays a
// finished buffer. Any failure leaves the film silent rather than unplayable.
std::shared_ptr<std::vector<int16_t>> ReadSound(const std::string& path) {
    // A separate format context is used, so reading the sound never moves the picture decoder's
    // place in the file.
    FormatPtr format = OpenFormat(path);
    if (!format) return nullptr;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) return nullptr;
    AVStream* stream = format->streams[index];
    CodecPtr ctx = OpenCodec(stream, stream->codecpar->codec_id, 1);
    if (!ctx) return nullptr;
    AVChannelLayout inLayout{};
    // A layout with no channel order or no channel count gets the default layout for its count, or
    // a mono layout when the count is zero.
    if (ctx->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || ctx->ch_layout.nb_channels == 0)
        av_channel_layout_default(&inLayout, ctx->ch_layout.nb_channels > 0 ? ctx->ch_layout.nb_channels : 1);
    else
        av_channel_layout_copy(&inLayout, &ctx->ch_layout);
    AVChannelLayout outLayout = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* raw = nullptr;
    const int made = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_S16, kSoundRate, &inLayout,
                                         ctx->sample_fmt, ctx->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    std::unique_ptr<SwrContext, SwrFree> swr(raw);
    if (made < 0 || swr_init(swr.get()) < 0) return nullptr;

    auto samples = std::make_shared<std::vector<int16_t>>();
    FramePtr frame(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    // room is the largest output for this input, in samples per channel. Each stereo sample takes
    // two int16 values, so the buffer grows by room*2 and shrinks back to what was written: room
    // 1200 and got 1100 add 2200 values. A null frame flushes what the resampler still holds.
    auto convert = [&](const AVFrame* in) {
        const int room = swr_get_out_samples(swr.get(), in ? in->nb_samples : 0);
        if (room <= 0) return;
        const size_t at = samples->size();
        samples->resize(at + size_t(room) * 2);
        uint8_t* out = reinterpret_cast<uint8_t*>(samples->data() + at);
        const int got =
            swr_convert(swr.get(), &out, room, in ? const_cast<const uint8_t**>(in->extended_data) : nullptr,
                        in ? in->nb_samples : 0);
        samples->resize(at + size_t(std::max(got, 0)) * 2);
    };
    // Collects every frame the decoder has ready after a send, converting and releasing each one
    // in turn.
    auto drain = [&] {
        while (avcodec_receive_frame(ctx.get(), frame.get()) == 0) {
            convert(frame.get());
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        // Packets of other streams are skipped, and a packet the decoder refuses is dropped
        // without stopping the read.
        if (packet->stream_index == index && avcodec_send_packet(ctx.get(), packet.get()) >= 0) drain();
        av_packet_unref(packet.get());
    }
    // The null packet starts the decoder's draining, the last drain takes its held frames, and
    // convert(nullptr) empties the resampler.
    avcodec_send_packet(ctx.get(), nullptr);
    drain();
    convert(nullptr);
    // No samples at all gives a silent film, not an empty track.
    if (samples->empty()) return nullptr;
    return samples;
}

} // namespace

// The state of one opened film, shared by Open, NextPicture, Rewind and the worker thread.
// startPts is subtracted from every timestamp so the film starts at 0 ms. flushed is set once the
// end-of-file null packet has been sent. count numbers the pictures of this pass for those without
// a timestamp. fresh stays true until the first Rewind, so the first Play keeps the pending
// picture.
struct TFilmPlayer::Decoder {
    FormatPtr format;
    CodecPtr codec;
    SwsContext* scaler = nullptr;
    FramePtr frame{av_frame_alloc()};
    PacketPtr packet{av_packet_alloc()};
    int stream = -1;
    AVRational timeBase{1, 25};
    int64_t startPts = 0;
    bool flushed = false;
    int64_t count = 0;
    // The picture Open decoded to prove the film plays, handed out first.
    bool havePending = false;
    QImage pending;
    int64_t pendingMs = 0;
    bool fresh = true;

    // The scaler has no owning pointer, so it is freed here.
    ~Decoder() { sws_freeContext(scaler); }
};

TFilmPlayer::TFilmPlayer(QObject* parent) : QObject(parent) {}

TFilmPlayer::~TFilmPlayer() {
    Stop();
    Close();
}

bool TFilmPlayer::IsOpen() const {
    return dec_ != nullptr;
}

// Stop runs first, so the worker thread is joined before the decoder it reads is freed.
void TFilmPlayer::Close() {
    Stop();
    dec_.reset();
    sound_.reset();
    size_ = {};
}

bool TFilmPlayer::Open(const std::string& path) {
    Close();
    error_.clear();
    auto dec = std::make_unique<Decoder>();
    dec->format = OpenFormat(path);
    if (!dec->format) {
        error_ = "cannot open " + path;
        return false;
    }
    // The first picture stream is taken as it stands, so no stream probing is needed to choose it.
    for (unsigned i = 0; i < dec->format->nb_streams; ++i)
        if (dec->format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            dec->stream = int(i);
            break;
        }
    if (dec->stream < 0) {
        error_ = "no picture stream";
        return false;
    }
    AVStream* stream = dec->format->streams[dec->stream];
    const AVCodecID id = PictureCodec(stream->codecpar, error_);
    // PictureCodec has already written the reason into error_.
    if (id == AV_CODEC_ID_NONE) return false;
    // One decoding thread: the films are small, and it spends the least CPU in all.
    dec->codec = OpenCodec(stream, id, 1);
    if (!dec->codec) {
        error_ = std::string("cannot open decoder ") + avcodec_get_name(id);
        return false;
    }
    dec->timeBase = stream->time_base;
    dec->startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const AVRational rate = av_guess_frame_rate(dec->format.get(), stream, nullptr);
    // An unknown rate, or one outside 1 to 240, falls back to 25; a rate of 30000/1001 is kept as
    // 29.97.
    fps_ = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
    if (fps_ < 1 || fps_ > 240) fps_ = 25.0;
    // Discarding the other streams keeps sound packets out of NextPicture's reads; ReadSound reads
    // them through its own context.
    for (unsigned i = 0; i < dec->format->nb_streams; ++i)
        if (int(i) != dec->stream) dec->format->streams[i]->discard = AVDISCARD_ALL;

    // dec_ is set before NextPicture, which works on dec_, and is reset again if no picture comes.
    dec_ = std::move(dec);
    QImage first;
    int64_t ms = 0;
    if (!NextPicture(first, ms)) {
        error_ = "no picture could be decoded";
        dec_.reset();
        return false;
    }
    // The decoded picture is kept to be handed out first, and its size becomes the film's size.
    dec_->pending = first;
    dec_->pendingMs = ms;
    dec_->havePending = true;
    size_ = first.size();
    // The sound is read only once the pictures are known to play; a failure leaves sound_ null.
    sound_ = ReadSound(path);
    return true;
}

// The pending picture from Open comes first, then decoded frames. EAGAIN means the decoder needs
// another packet. At the end of the file a null packet is sent once; any other result, or EAGAIN
// after that, ends the film with false.
bool TFilmPlayer::NextPicture(QImage& picture, int64_t& ms) {
    Decoder& d = *dec_;
    if (d.havePending) {
        d.havePending = false;
        picture = std::move(d.pending);
        ms = d.pendingMs;
        return true;
    }
    for (;;) {
        const int got = avcodec_receive_frame(d.codec.get(), d.frame.get());
        if (got == 0) break;
        if (got != AVERROR(EAGAIN)) return false;
        if (d.flushed) return false;
        if (av_read_frame(d.format.get(), d.packet.get()) < 0) {
            avcodec_send_packet(d.codec.get(), nullptr);
            d.flushed = true;
            continue;
        }
        // A damaged packet costs one picture, not the film.
        if (d.packet->stream_index == d.stream) avcodec_send_packet(d.codec.get(), d.packet.get());
        av_packet_unref(d.packet.get());
    }
    AVFrame* f = d.frame.get();
    // Each frame is converted to RGB32 at its own size; the cached scaler is reused while the size
    // and pixel format stay the same.
    QImage image(f->width, f->height, QImage::Format_RGB32);
    d.scaler = sws_getCachedContext(d.scaler, f->width, f->height, AVPixelFormat(f->format), f->width,
                                    f->height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!d.scaler || image.isNull()) {
        av_frame_unref(f);
        return false;
    }
    uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(d.scaler, f->data, f->linesize, 0, f->height, dst, dstStride);
    // With time base 1/25, start 0 and timestamp 50, the time is 2000 ms. With no timestamp it
    // comes from the picture's position: count 10 at 25 frames a second gives 400 ms.
    const int64_t ts = f->best_effort_timestamp;
    if (ts != AV_NOPTS_VALUE)
        ms = av_rescale_q(ts - d.startPts, d.timeBase, AVRational{1, 1000});
    else
        ms = int64_t(double(d.count) * 1000.0 / fps_);
    if (ms < 0) ms = 0;
    ++d.count;
    av_frame_unref(f);
    picture = std::move(image);
    return true;
}

// The first call after Open keeps the pending picture and does not seek. Later calls drop it,
// reset the end-of-file state and the count, empty the decoder and seek back to the start, trying
// a byte seek to 0 when the timestamp seek fails. False when both seeks fail, and then Play does
// nothing.
bool TFilmPlayer::Rewind() {
    Decoder& d = *dec_;
    if (d.fresh) {
        d.fresh = false;
        return true;
    }
    d.havePending = false;
    d.pending = {};
    d.flushed = false;
    d.count = 0;
    avcodec_flush_buffers(d.codec.get());
    return av_seek_frame(d.format.get(), d.stream, d.startPts, AVSEEK_FLAG_BACKWARD) >= 0 ||
           av_seek_frame(d.format.get(), -1, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE) >= 0;
}

// Stop joins any earlier worker first; the number this run carries is the one its posts must still
// match.
void TFilmPlayer::Play() {
    Stop();
    if (!dec_ || !Rewind()) return;
    const uint64_t generation = ++generation_;
    running_ = true;
    worker_ = std::thread(&TFilmPlayer::Run, this, generation);
}

// stop_ is set under the lock so the worker's wait sees it, and the wake ends that wait before its
// deadline. The flags are cleared only after the join.
void TFilmPlayer::Stop() {
    {
        std::lock_guard guard(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    stop_ = false;
    running_ = false;
    // Pictures of the stopped run still queued for the UI thread are dropped.
    ++generation_;
}

// Runs on the worker thread. Every picture waits until its own time after the start; a picture
// whose time has already passed is posted at once, and none is skipped. The posted lambda holds
// its own copy of the picture.
void TFilmPlayer::Run(uint64_t generation) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // True when asked to stop before `ms` into the film.
    auto waitUntil = [&](int64_t ms) {
        std::unique_lock guard(lock_);
        return wake_.wait_until(guard, start + std::chrono::milliseconds(ms), [&] { return stop_; });
    };
    QImage picture;
    int64_t ms = 0, last = 0;
    while (NextPicture(picture, ms)) {
        if (waitUntil(ms)) return;
        last = ms;
        QMetaObject::invokeMethod(
            this,
            [this, generation, picture, ms] {
                if (generation == generation_) emit FrameReady(picture, ms);
            },
            Qt::QueuedConnection);
    }
    // The last picture stays for its own duration before the film counts as over.
    if (waitUntil(last + int64_t(1000.0 / fps_))) return;
    // Playing() turns false before Ended is posted.
    running_ = false;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == generation_) emit Ended();
        },
        Qt::QueuedConnection);
}

// Returns 0 when no film is open, while the worker holds the decoder, or when the rewind fails.
// Right after Open the pending first picture is counted too. The film is left at its end, and the
// next Play rewinds it.
int TFilmPlayer::DecodeAll(const std::function<void(const QImage&, int64_t)>& picture) {
    if (!dec_ || running_ || !Rewind()) return 0;
    int count = 0;
    QImage image;
    int64_t ms = 0;
    while (NextPicture(image, ms)) {
        if (picture) picture(image, ms);
        ++count;
    }
    return count;
}
