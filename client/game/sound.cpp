#include "sound.h"

#include "audio.h"
#include "form.h"
#include "platform.h"
#include "random.h"

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <thread>

TOGGChannel* MusicChannel = nullptr;
TWaveChannel* EffectsChannel = nullptr;
TSoundRecorder* SoundRecorder = nullptr;

TOGGChannel::TOGGChannel(QObject* owner) : QObject(owner), fadeTimer_(new QTimer(owner)) {
    fadeTimer_->setSingleShot(true);
    fadeTimer_->setTimerType(Qt::PreciseTimer);
    connect(fadeTimer_, &QTimer::timeout, this, &TOGGChannel::FadeTick);
    TAudioOutput::Instance().SetMusicVolume(volume_);
}

TOGGChannel::~TOGGChannel() {
    WaitWhile([this] { return Fading(); });
    StopMusic();
    WaitWhile([this] { return MusicPlaying(); });
    delete fadeTimer_;
}

// Waits keep the window alive: timers, fades and clicks go on meanwhile.
void TOGGChannel::WaitWhile(const std::function<bool()>& busy) {
    while (busy())
        WaitMilliseconds(1);
}

bool TOGGChannel::PlayMusic(const std::string& name, bool loop) {
    lastTrack_ = name;
    if (SoundRecorder) SoundRecorder->Track(name);
    if (!Enabled) return true;
    const std::string file = ResolveIn(Folder, name + ".ogg");
    if (file.empty() || !std::filesystem::exists(file)) return false;
    TAudioOutput::Instance().Open();
    StopMusic();
    WaitWhile([this] { return MusicPlaying(); });
    auto stream = TMusicStream::Open(file, loop);
    if (!stream) return false;
    TAudioOutput::Instance().StartMusic(std::move(stream));
    return true;
}

void TOGGChannel::SetVolume(int volume) {
    volume_ = volume;
    TAudioOutput::Instance().SetMusicVolume(volume);
}

void TOGGChannel::StartFade(int target, int step, bool up) {
    // A silent client has nothing to fade: it is at the target at once.
    if (!Enabled) {
        SetVolume(target);
        return;
    }
    fadeTimer_->setInterval(step);
    target_ = target;
    rising_ = up;
    falling_ = !up;
    fadeTimer_->start();
}

void TOGGChannel::FadeUp(int target, int step) {
    StartFade(target, step, true);
}
void TOGGChannel::FadeDown(int target, int step) {
    StartFade(target, step, false);
}

// One unit per tick, also on the first tick of a fade that starts at its target.
void TOGGChannel::FadeTick() {
    fadeTimer_->stop();
    if (rising_) {
        SetVolume(volume_ + 1);
        if (volume_ < target_)
            fadeTimer_->start();
        else
            rising_ = false;
    } else if (falling_) {
        SetVolume(volume_ - 1);
        if (volume_ > target_)
            fadeTimer_->start();
        else
            falling_ = false;
    }
}

void TOGGChannel::FadeUpWait(int target, int step) {
    FadeUp(target, step);
    WaitWhile([this, target] { return rising_ && volume_ < target; });
}

void TOGGChannel::FadeDownWait(int target, int step) {
    FadeDown(target, step);
    WaitWhile([this, target] { return falling_ && volume_ > target; });
}

void TOGGChannel::StopMusic() {
    TAudioOutput::Instance().StopMusic();
}

bool TOGGChannel::MusicPlaying() const {
    return TAudioOutput::Instance().MusicRunning();
}

uint64_t EffectsStarted = 0;

TWaveChannel::TWaveChannel(QObject* owner) : QObject(owner) {}

TWaveChannel::~TWaveChannel() {
    StopSound();
    WaitMilliseconds(50);
}

bool TWaveChannel::PlaySound(const std::string& name, bool loop, bool wait) {
    if (SoundRecorder) SoundRecorder->Effect(name);
    if (!Enabled) return true;
    StopSound();
    const std::string file = ResolveIn(Folder, name + ".wav");
    auto samples = file.empty() ? nullptr : LoadWave(file);
    if (!samples) return false;
    TAudioOutput& output = TAudioOutput::Instance();
    output.Open();
    output.PlayEffect(std::move(samples), loop);
    ++EffectsStarted;
    // A waited effect holds the caller until it has been heard, as a spoken line must, or
    // until the program is asked to end.
    while (wait && !loop && output.EffectRunning() && !QuitRequested() && !TerminationPending())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
}

void TWaveChannel::StopSound() {
    TAudioOutput::Instance().StopEffect();
}

std::string CueName(const std::string& name, int variants) {
    return variants > 0 ? name + "0" + std::to_string(1 + Random(variants)) : name;
}

bool PlayCue(const std::string& name, int variants, bool wait) {
    return EffectsChannel ? EffectsChannel->PlaySound(CueName(name, variants), false, wait) : false;
}
