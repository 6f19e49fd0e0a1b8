// The film engine: AVI films decoded with FFmpeg on a worker thread, each picture handed
// to the UI thread as a QImage when its time comes, and the sound track converted once
// to the audio output's format.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TFilmPlayer : public QObject {
    Q_OBJECT
  public:
    explicit TFilmPlayer(QObject* parent = nullptr);
    ~TFilmPlayer() override;

    // Opens a film and decodes its first picture. False when it cannot be played (no
    // picture stream, a codec this session does not accept, a broken file); Error() says why.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const;
    const std::string& Error() const { return error_; }

    QSize FrameSize() const { return size_; }
    double FramesPerSecond() const { return fps_; }
    // The sound track as 44100 Hz 16-bit stereo samples; empty when the film is silent.
    std::shared_ptr<const std::vector<int16_t>> Sound() const { return sound_; }

    // Plays from the start: FrameReady for each picture at its time, then Ended.
    void Play();
    // Stops at once; no signal of the stopped run arrives afterwards.
    void Stop();
    bool Playing() const { return running_; }

    // Decodes and converts every picture as fast as it can, without pacing or signals;
    // the number of pictures. Not while playing.
    int DecodeAll(const std::function<void(const QImage&, int64_t ms)>& picture = {});

  signals:
    void FrameReady(const QImage& picture, qint64 ms);
    void Ended();

  private:
    struct Decoder;
    bool NextPicture(QImage& picture, int64_t& ms);
    bool Rewind();
    void Run(uint64_t generation);

    std::unique_ptr<Decoder> dec_;
    std::string error_;
    QSize size_;
    double fps_ = 25;
    std::shared_ptr<const std::vector<int16_t>> sound_;

    std::thread worker_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::atomic<bool> running_{false};
    std::atomic<uint64_t> generation_{0};
};
