// The session's one audio output. The music stream and one effect are decoded and mixed
// on the audio thread (SDL's, or a silent sink of ours that keeps real time when no
// device can be opened); the UI thread only hands over what to play and reads the state.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Samples in the output's own format: 44100 Hz, 16-bit, stereo, interleaved.
using TSamples = std::vector<int16_t>;
constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;

class TMusicStream;

class TAudioOutput {
  public:
    static TAudioOutput& Instance();

    // Opens the output once for the session; afterwards only says what it is.
    void Open();
    void Close();
    bool IsOpen() const { return open_; }
    // "SDL <driver>" or "silent sink (<why>)".
    const std::string& Description() const { return description_; }

    // Starts a music stream in place of any other; the stream is then the audio thread's.
    void StartMusic(std::unique_ptr<TMusicStream> stream);
    void StopMusic();
    bool MusicRunning() const { return musicRunning_; }
    // 0..255 (a fade may pass 255 by one); samples are scaled by volume / 255.
    void SetMusicVolume(int volume) { musicVolume_ = volume; }

    void PlayEffect(std::shared_ptr<const TSamples> samples, bool loop);
    void StopEffect();
    bool EffectRunning() const { return effectRunning_; }

    // Mixes `frames` frames into `out`: what the device, or the sink, consumes.
    void Mix(int16_t* out, int frames);

  private:
    TAudioOutput() = default;
    void RunSilentSink();

    std::mutex lock_;
    std::unique_ptr<TMusicStream> music_;
    bool stopMusic_ = false;
    std::shared_ptr<const TSamples> effect_;
    size_t effectAt_ = 0;
    bool effectLoop_ = false;
    std::atomic<bool> musicRunning_{false}, effectRunning_{false};
    std::atomic<int> musicVolume_{255};

    bool open_ = false;
    uint32_t device_ = 0;
    std::thread sink_;
    std::atomic<bool> sinkRunning_{false};
    std::string description_;
    std::vector<int32_t> scratch_;
};

// An Ogg Vorbis file read as it plays, converted to the output format, looped or not.
class TMusicStream {
  public:
    // Nothing when the file cannot be opened or is not Ogg Vorbis.
    static std::unique_ptr<TMusicStream> Open(const std::string& fileName, bool loop);
    ~TMusicStream();
    // Fills up to `samples` output samples; fewer only at the end of a stream played once.
    size_t Read(int16_t* out, size_t samples);

  private:
    TMusicStream() = default;
    struct State;
    std::unique_ptr<State> state_;
};

// A WAV file, read whole and converted to the output format; nothing when it cannot be.
std::shared_ptr<const TSamples> LoadWave(const std::string& fileName);
