// The voice of the spoken questions, through the effect channel: a text is rendered on a
// worker and played once the effect playing now has ended, as long as it is still wanted. A
// cue played after it cuts it, as it cuts any effect; with the effects silent nothing is
// heard, but the sound recorder of the tests hears it all the same, as "fala: <text>".
#pragma once

#include "audio.h"

#include <QObject>
#include <QTimer>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class TSpeaker : public QObject {
  public:
    explicit TSpeaker(QObject* owner);
    ~TSpeaker() override;

    bool On = false; // the player's choice: F2, or "SpokenQuestions" in quibo.cfg

    // Says the text when speech is on (or `always`), once the current effect has ended and
    // `wanted()` still holds.
    void Say(const std::string& text, std::function<bool()> wanted = {}, bool always = false);
    // A reading waiting to be heard, or being heard, ends.
    void Cut();
    // A reading is waiting to be heard or being heard: a reminder cue then keeps quiet.
    bool Speaking() const;

  private:
    void Poll();
    // The voice's own thread: it renders the latest text said, one at a time, and hands the
    // samples to the UI thread; a text said again before its turn replaces the one waiting.
    void Render();

    QTimer poll_;
    struct TJob {
        std::string text;
        uint64_t generation;
    };
    std::mutex lock_;
    std::condition_variable wake_;
    std::optional<TJob> job_;
    bool stopping_ = false;
    std::thread worker_;
    uint64_t generation_ = 0;
    bool waiting_ = false; // said, not yet heard
    std::string text_;
    std::function<bool()> wanted_;
    std::shared_ptr<const TSamples> ready_;
    uint64_t playedAs_ = 0; // the effect number it was started as, 0 before
};

extern TSpeaker* Speaker;

class QAbstractItemView;
// With speech on, the line the player moves to in a list or a table is said: `reading` makes
// its text from the row, by default the row's cells joined. Lines the screen moves to on its
// own, while the player is elsewhere, are not.
void SpeakLines(QAbstractItemView* view, std::function<std::string(int row)> reading = {});
