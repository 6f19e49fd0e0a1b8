// The local game shown: the question screen for each turn, the value of each round, the
// outcome of each player who leaves, the records at the end.
#pragma once

#include "localgame.h"
#include "matchview.h"

#include <functional>

class TFormGAME;
class TFormPerguntaValendo;
class TFormRanking;
class TFormPOPUP;

class TLocalScreen : public TMatchView {
  public:
    struct TScreens {
        TFormGAME& question;
        TFormPerguntaValendo& announce;
        TFormRanking& records;
        TFormPOPUP& popup;
        // Plays a film ("bagout", "ENCERRA") to its end; nothing when not set.
        std::function<void(const std::string&)> playFilm;
    };
    // `over`: the session has ended (its records shown) or was abandoned.
    TLocalScreen(TLocalGame& game, const TScreens& screens, std::function<void()> over);

    void Question(bool newMatch) override;
    void Verdict(int slot, bool right, bool own) override;
    void Stopped(int slot, bool own) override;
    void TimedOut(int slot) override;
    void SkipAnswered(bool granted) override;
    void CardsAnswered(bool granted, int value, const std::vector<int>& blanked) override;
    void SignsMisleading() override;
    void SignsAnswered(bool granted, const std::array<int, 4>& votes) override;
    void StudentsAnswered(bool granted, const std::string& answers) override;
    void MatchOver(bool hadResults) override;
    void RoundBegins(int32_t value, bool fullLifelines) override;
    void TurnOver() override;
    void PlayerOut(int slot) override;
    void QuestionMissing() override;

    // The player lines of the turn at hand, or the name of the one player.
    void ShowPlayerLabels();
    // Runs the local game's `step` from the event loop, once the music of a player's outcome
    // has been heard: the program posts the game's steps through here.
    void Post(std::function<void()> step);

  private:
    void ShowQuestion();
    void RunWhenHeard(std::function<void()> step);
    // The session's end once its last music has been heard (or cut short by Esc).
    void FinishWhenHeard();
    bool holdForMusic_ = false;
    TLocalGame& game_;
    TFormGAME& screen_;
    TFormPerguntaValendo& announce_;
    TFormRanking& records_;
    TFormPOPUP& popup_;
    std::function<void(const std::string&)> playFilm_;
    std::function<void()> over_;
};
