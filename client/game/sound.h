// The two sound channels: music (Ogg Vorbis, one track, fading volume) and effects
// (WAV, one at a time). A disabled channel plays nothing and reports success.
#pragma once

#include <QObject>
#include <memory>
#include <string>

class TOGGChannel : public QObject {
    Q_OBJECT
public:
    explicit TOGGChannel(QObject* owner);

    bool Enabled = false;
    std::string Folder;

    bool PlayMusic(const std::string& name, bool loop);
    void SetVolume(int volume);
    int Volume() const { return volume_; }
    void FadeUp(int target, int step);
    void FadeDown(int target, int step);
    void FadeUpWait(int target, int step);
    void FadeDownWait(int target, int step);
    void StopMusic();
    bool MusicPlaying() const;

private:
    int volume_ = 255;
};

class TWaveChannel : public QObject {
    Q_OBJECT
public:
    explicit TWaveChannel(QObject* owner);

    bool Enabled = false;
    std::string Folder;

    bool PlaySound(const std::string& name, bool loop, bool wait);
    bool PlaySoundWait(const std::string& name) { return PlaySound(name, false, true); }
};

extern TOGGChannel* MusicChannel;
extern TWaveChannel* EffectsChannel;
