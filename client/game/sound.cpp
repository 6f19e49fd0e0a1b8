#include "sound.h"

TOGGChannel* MusicChannel = nullptr;
TWaveChannel* EffectsChannel = nullptr;

// Audio output arrives with the sound channels; until then both channels are silent
// and keep no time.
TOGGChannel::TOGGChannel(QObject* owner) : QObject(owner) {}
bool TOGGChannel::PlayMusic(const std::string&, bool) { return true; }
void TOGGChannel::SetVolume(int volume) { volume_ = volume; }
void TOGGChannel::FadeUp(int target, int) { volume_ = target; }
void TOGGChannel::FadeDown(int target, int) { volume_ = target; }
void TOGGChannel::FadeUpWait(int target, int) { volume_ = target; }
void TOGGChannel::FadeDownWait(int target, int) { volume_ = target; }
void TOGGChannel::StopMusic() {}
bool TOGGChannel::MusicPlaying() const { return false; }

TWaveChannel::TWaveChannel(QObject* owner) : QObject(owner) {}
bool TWaveChannel::PlaySound(const std::string&, bool, bool) { return true; }
