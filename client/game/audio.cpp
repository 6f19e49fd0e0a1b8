/*
 * Decodes Ogg Vorbis music a piece at a time and WAV effects whole, both into 44100 Hz 16-bit
 * stereo, and mixes them for one output. A TMusicStream goes through an SDL_AudioStream only when
 * the file's rate or channel count differ; LoadWave converts once with SDL_AudioCVT. TAudioOutput
 * has a single instance: Open starts an SDL device whose callback calls Mix, or, when no device
 * opens, a thread that calls Mix at a device's pace. The UI thread swaps the music and the effect
 * under lock_, and Mix on the audio thread reads them under the same lock.
 */
#include "audio.h"

#include <SDL2/SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

// --- music stream --------------------------------------------------------------------------

struct TMusicStream::State {
    OggVorbis_File file{};
    bool loop = false;
    bool ended = false;
    SDL_AudioStream* convert = nullptr; // only when the file is not in the output format
    // The converter is freed before the Vorbis file is cleared; both belong to this stream alone.
    ~State() {
        if (convert) SDL_FreeAudioStream(convert);
        ov_clear(&file);
    }
};

std::unique_ptr<TMusicStream> TMusicStream::Open(const std::string& fileName, bool loop) {
    auto state = std::make_unique<State>();
    // A failed open leaves the file structure cleared, so State's ov_clear stays safe.
    if (ov_fopen(fileName.c_str(), &state->file) != 0) return nullptr;
    const vorbis_info* info = ov_info(&state->file, -1);
    if (!info) return nullptr;
    // ov_read below asks for little-endian signed 16-bit data, hence AUDIO_S16LSB as the
    // converter's input. A file already at 44100 Hz stereo is copied straight out.
    if (info->channels != kOutputChannels || info->rate != kOutputRate) {
        state->convert =
            SDL_NewAudioStream(AUDIO_S16LSB, static_cast<Uint8>(info->channels), static_cast<int>(info->rate),
                               AUDIO_S16SYS, kOutputChannels, kOutputRate);
        if (!state->convert) return nullptr;
    }
    state->loop = loop;
    std::unique_ptr<TMusicStream> stream(new TMusicStream);
    stream->state_ = std::move(state);
    return stream;
}

TMusicStream::~TMusicStream() = default;

// `samples` counts 16-bit values, not frames: 2048 means 1024 stereo frames, or 4096 bytes.
// Converted audio is drained first, and more is decoded and put in only when the converter gives
// nothing.
size_t TMusicStream::Read(int16_t* out, size_t samples) {
    State& s = *state_;
    size_t got = 0;
    // Counts the ends met with no data in between, so a looped file that yields nothing after a
    // rewind ends on its second empty read.
    int emptyRewinds = 0;
    char buffer[8192];
    while (got < samples) {
        if (s.convert) {
            const int bytes = SDL_AudioStreamGet(s.convert, out + got, static_cast<int>((samples - got) * 2));
            if (bytes > 0) {
                got += static_cast<size_t>(bytes) / 2;
                continue;
            }
        }
        if (s.ended) break;
        // Without a converter the decoded bytes go straight into `out`, so no more than the room
        // left is asked for: with 2048 samples left that is min(8192, 4096) = 4096 bytes.
        const size_t room = s.convert ? sizeof buffer : std::min(sizeof buffer, (samples - got) * 2);
        int section = 0;
        const long n = ov_read(&s.file, buffer, static_cast<int>(room), 0, 2, 1, &section);
        // OV_HOLE marks a gap in the data, and reading just goes on past it.
        if (n == OV_HOLE) continue;
        if (n <= 0) {
            // The end (or a damaged tail): a looped track starts over, unless it has
            // nothing to give at all.
            if (n == 0 && s.loop && ++emptyRewinds < 2 && ov_pcm_seek(&s.file, 0) == 0) continue;
            // An error, the end of a play-once stream or a failed rewind ends the stream. Flushing
            // lets the converter's last samples come out through the drain at the top of the loop,
            // and the loop then breaks.
            s.ended = true;
            if (s.convert) SDL_AudioStreamFlush(s.convert);
            continue;
        }
        emptyRewinds = 0;
        if (s.convert) {
            SDL_AudioStreamPut(s.convert, buffer, static_cast<int>(n));
        } else {
            std::memcpy(out + got, buffer, static_cast<size_t>(n));
            got += static_cast<size_t>(n) / 2;
        }
    }
    return got;
}

// --- effects -------------------------------------------------------------------------------

std::shared_ptr<const TSamples> LoadWave(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return nullptr;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, &spec, &data,
                        &length))
        return nullptr;
    SDL_AudioCVT cvt;
    const int needed = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS,
                                         kOutputChannels, kOutputRate);
    if (needed < 0) {
        SDL_FreeWAV(data);
        return nullptr;
    }
    // SDL needs the conversion buffer to hold len * len_mult bytes; the source is copied in and
    // converted in place.
    std::vector<Uint8> work(static_cast<size_t>(length) * static_cast<size_t>(std::max(cvt.len_mult, 1)));
    std::memcpy(work.data(), data, length);
    SDL_FreeWAV(data);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    // needed is 0 when the WAV is already in the output format, and its bytes are then used as
    // they are.
    if (needed > 0 && SDL_ConvertAudio(&cvt) != 0) return nullptr;
    const size_t converted = needed > 0 ? static_cast<size_t>(cvt.len_cvt) : length;
    // The sample count is bytes / 2: for example, 176400 converted bytes give 88200 values, which
    // is half a second of stereo.
    auto samples = std::make_shared<TSamples>(converted / 2);
    std::memcpy(samples->data(), work.data(), samples->size() * 2);
    return samples;
}

// --- output --------------------------------------------------------------------------------

TAudioOutput& TAudioOutput::Instance() {
    // Built on the first call and kept until the program ends.
    static TAudioOutput output;
    return output;
}

void TAudioOutput::Open() {
    if (open_) return;
    // Set before the attempt, so a failed open is not tried again; only Close clears it.
    open_ = true;
    std::string why;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{}, have{};
        want.freq = kOutputRate;
        want.format = AUDIO_S16SYS;
        want.channels = kOutputChannels;
        want.samples = 1024;
        want.userdata = this;
        want.callback = [](void* self, Uint8* stream, int bytes) {
            // SDL asks in bytes; four bytes make one stereo frame of 16-bit samples.
            static_cast<TAudioOutput*>(self)->Mix(reinterpret_cast<int16_t*>(stream), bytes / 4);
        };
        // Anything the device wants differently SDL converts for us.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_) {
            description_ = std::string("SDL ") + SDL_GetCurrentAudioDriver();
            SDL_PauseAudioDevice(device_, 0);
            return;
        }
        why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else {
        why = SDL_GetError();
    }
    // When SDL fails, the silent sink takes over and SDL's error is kept in the description.
    description_ = "silent sink (" + why + ")";
    sinkRunning_ = true;
    sink_ = std::thread(&TAudioOutput::RunSilentSink, this);
}

void TAudioOutput::Close() {
    if (!open_) return;
    // The device or the sink thread is stopped before the sources are dropped, so Mix cannot run
    // on them meanwhile.
    if (device_) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (sink_.joinable()) {
        sinkRunning_ = false;
        sink_.join();
    }
    std::lock_guard guard(lock_);
    music_.reset();
    effect_.reset();
    musicRunning_ = effectRunning_ = false;
    open_ = false;
}

// Without a device the sound is mixed and dropped at the pace a device would take it, so
// every wait lasts as long as with sound.
void TAudioOutput::RunSilentSink() {
    constexpr int frames = 1024;
    std::vector<int16_t> buffer(frames * kOutputChannels);
    auto next = std::chrono::steady_clock::now();
    while (sinkRunning_) {
        Mix(buffer.data(), frames);
        // Each deadline is a fixed step after the last one, so the time spent in Mix does not pile
        // up; 1024 frames at 44100 Hz give a step of 23219 µs.
        next += std::chrono::microseconds(1000000LL * frames / kOutputRate);
        std::this_thread::sleep_until(next);
    }
}

void TAudioOutput::StartMusic(std::unique_ptr<TMusicStream> stream) {
    std::lock_guard guard(lock_);
    music_ = std::move(stream);
    // Clears any stop asked for the stream being replaced; a null stream leaves the music off.
    stopMusic_ = false;
    musicRunning_ = music_ != nullptr;
}

void TAudioOutput::StopMusic() {
    std::lock_guard guard(lock_);
    // Only marks the stop; Mix drops the stream on the audio thread, and MusicRunning stays true
    // until then.
    if (music_) stopMusic_ = true;
}

void TAudioOutput::PlayEffect(std::shared_ptr<const TSamples> samples, bool loop) {
    std::lock_guard guard(lock_);
    effect_ = std::move(samples);
    effectAt_ = 0;
    effectLoop_ = loop;
    // A null or empty effect plays nothing and is released at once.
    effectRunning_ = effect_ && !effect_->empty();
    if (!effectRunning_) effect_.reset();
}

void TAudioOutput::StopEffect() {
    std::lock_guard guard(lock_);
    effect_.reset();
    effectRunning_ = false;
}

void TAudioOutput::Mix(int16_t* out, int frames) {
    const size_t count = static_cast<size_t>(frames) * kOutputChannels;
    // One 32-bit sum per sample, zeroed on each call, so music plus effect can go past the 16-bit
    // range before the clamp.
    scratch_.assign(count, 0);
    std::lock_guard guard(lock_);
    if (music_ && stopMusic_) {
        music_.reset();
        stopMusic_ = false;
        musicRunning_ = false;
    }
    if (music_) {
        const size_t got = music_->Read(out, count); // `out` doubles as the decode buffer
        // For example, a volume of 150 scales every sample by 150 / 255, about 0.59.
        const double gain = musicVolume_ / 255.0;
        for (size_t i = 0; i < got; ++i)
            scratch_[i] = static_cast<int32_t>(std::lround(out[i] * gain));
        // A short read means a play-once stream has ended; the rest of the buffer stays silent.
        if (got < count) {
            music_.reset();
            musicRunning_ = false;
        }
    }
    if (effect_) {
        const TSamples& e = *effect_;
        for (size_t i = 0; i < count; ++i) {
            // A looped effect wraps to its start. An effect played once stops adding, which leaves
            // the rest of the buffer silent, and it is released after the loop.
            if (effectAt_ >= e.size()) {
                if (!effectLoop_) break;
                effectAt_ = 0;
            }
            scratch_[i] += e[effectAt_++];
        }
        if (!effectLoop_ && effectAt_ >= e.size()) {
            effect_.reset();
            effectRunning_ = false;
        }
    }
    // Clamped into 16 bits: 30000 of music plus 10000 of effect gives 32767.
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<int16_t>(std::clamp(scratch_[i], -32768, 32767));
}
