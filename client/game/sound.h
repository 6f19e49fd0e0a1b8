// The two sound channels: music (Ogg Vorbis, one track, a volume that fades) and effects
// (WAV, one at a time), played by name from the folders "bgm" and "sfx". A disabled
// channel plays nothing and reports success at once.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TOGGChannel : public QObject {
    Q_OBJECT
  public:
    // The fade timer belongs to `owner`, the background window.
    explicit TOGGChannel(QObject* owner);
    ~TOGGChannel() override;

    bool Enabled = false;
    std::string Folder;

    bool PlayMusic(const std::string& name, bool loop);
    void SetVolume(int volume);
    int Volume() const { return volume_; }
    void FadeUp(int target, int step);
    void FadeDown(int target, int step);
    void FadeUpWait(int target, int step);
    void FadeDownWait(int target, int step);
    bool Fading() const { return rising_ || falling_; }
    void StopMusic();
    bool MusicPlaying() const;
    // The last track asked for, played or not (for the log and the tests).
    const std::string& LastTrack() const { return lastTrack_; }

  private:
    void StartFade(int target, int step, bool up);
    void FadeTick();
    void WaitWhile(const std::function<bool()>& busy);

    QTimer* fadeTimer_;
    bool rising_ = false, falling_ = false;
    int target_ = 0;
    int volume_ = 255;
    std::string lastTrack_;
};

class TWaveChannel : public QObject {
    Q_OBJECT
  public:
    explicit TWaveChannel(QObject* owner);
    ~TWaveChannel() override;

    bool Enabled = false;
    std::string Folder;

    bool PlaySound(const std::string& name, bool loop, bool wait);
    bool PlaySoundWait(const std::string& name) { return PlaySound(name, false, true); }
    void StopSound();
};

extern TOGGChannel* MusicChannel;
extern TWaveChannel* EffectsChannel;
// How many effects have been started in the session: each one cuts the one before.
extern uint64_t EffectsStarted;

// Notes what the game asks the channels to play, by name and in order, whether or not the
// channel is enabled (a silent client asks for the same cues). The game sets none; the
// tests listen through one, or through their own kind of it.
class TSoundRecorder {
  public:
    virtual ~TSoundRecorder() = default;
    virtual void Effect(const std::string& name) { Effects.push_back(name); }
    virtual void Track(const std::string& name) { Tracks.push_back(name); }

    std::vector<std::string> Effects; // "qualresposta", "certa01", "1000", ...
    std::vector<std::string> Tracks;  // "suspense01", "perdeu", ...
};
extern TSoundRecorder* SoundRecorder;

// An effect with variants: `name` + "0" + a number drawn from 1..variants when there are
// any ("certeza", 3 → certeza01..certeza03), waited for or not.
bool PlayCue(const std::string& name, int variants, bool wait);
std::string CueName(const std::string& name, int variants);
