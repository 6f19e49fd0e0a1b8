/*
 * Turns the local game's events into what the question screen, the announcement, the records, the
 * popup and the film hook show. The question screen is shown and given the local game as its
 * controller; lifeline answers go back to it so it resumes. Post queues each step on the screen's
 * event loop and, after PlayerOut starts an outcome track, holds it until that music ends.
 * MatchOver likewise waits for the music before the records are shown and over_ is called.
 */
#include "localscreen.h"

#include "cp1252.h"
#include "game.h"
#include "platform.h"
#include "popup.h"
#include "prize.h"
#include "ranking.h"
#include "sound.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

TLocalScreen::TLocalScreen(TLocalGame& game, const TScreens& screens, std::function<void()> over)
    : game_(game), screen_(screens.question), announce_(screens.announce), records_(screens.records),
      popup_(screens.popup), playFilm_(screens.playFilm), over_(std::move(over)) {}

// With several players each active slot gets a line, red once out of the game, yellow for the
// current player, white otherwise. For example, slot 2 current with prize 1000 gives its name,
// "-1000" and yellow. A single player's name goes only to lblUnique.
void TLocalScreen::ShowPlayerLabels() {
    const TGameSession& session = game_.Session;
    screen_.HidePlayerLines();
    if (session.PlayerCount > 1) {
        for (int n = 1; n <= session.PlayerCount; ++n) {
            const TPlayerSlot& slot = session.Players(n);
            if (!slot.Active) continue;
            const char* colour = !slot.InGame ? "red" : n == session.CurrentPlayer ? "yellow" : "white";
            screen_.ShowPlayerLine(n, slot.Name + "-" + std::to_string(slot.Prize), colour);
        }
    }
    screen_.lblUnique->hide();
    if (session.PlayerCount == 1) {
        screen_.lblUnique->setText(FromCp1252(session.Players(1).Name));
        screen_.lblUnique->show();
    }
}

void TLocalScreen::ShowQuestion() {
    screen_.ShowQuestion(game_.Questions.Question, game_.Questions.Answers);
}

void TLocalScreen::Question(bool newMatch) {
    // SkipMusic is read by FinishWhenHeard; it is reset at the first question of a match.
    if (newMatch) announce_.SkipMusic = false;
    ShowPlayerLabels();
    ShowQuestion();
    screen_.SetController(&game_); // the local game decides
    screen_.show();
    screen_.raise();
    screen_.activateWindow();
}

// The local game always passes its own player, so slot and own are not needed.
void TLocalScreen::Verdict(int /*slot*/, bool right, bool /*own*/) {
    screen_.PlayVerdict(right);
}

void TLocalScreen::Stopped(int /*slot*/, bool /*own*/) {
    screen_.PlayStop();
    // An extra cue plays only when the stop value equals kStopCap.
    if (game_.Session.ValueStop == kStopCap) PlayCue("parou500mil", 2, true);
}

void TLocalScreen::TimedOut(int /*slot*/) {
    screen_.PlayTimeOut();
}

void TLocalScreen::SkipAnswered(bool granted) {
    // When no question was loaded the one on screen stays, but the clock still resumes.
    if (granted) ShowQuestion();
    screen_.ResumeAfterSkip();
}

void TLocalScreen::CardsAnswered(bool /*granted*/, int value, const std::vector<int>& blanked) {
    // The popup shows the card's value, then the screen blanks the answers it took away.
    popup_.ShowCards(value);
    screen_.ResumeAfterCards(blanked);
}

void TLocalScreen::SignsMisleading() {
    PlayCue("vaiserdificil", 0, true);
}

void TLocalScreen::SignsAnswered(bool /*granted*/, const std::array<int, 4>& votes) {
    screen_.ShowSigns(votes);
}

void TLocalScreen::StudentsAnswered(bool /*granted*/, const std::string& answers) {
    screen_.ShowStudents(answers);
}

void TLocalScreen::RoundBegins(int32_t value, bool fullLifelines) {
    announce_.Announce(std::to_string(value), false, fullLifelines);
}

void TLocalScreen::TurnOver() {
    // Called before the game posts EndTurn, so the screen is closed before the session moves on.
    screen_.CloseScreen();
}

void TLocalScreen::QuestionMissing() {
    ShowPlayerLabels();
    // A modal warning; the local game then ends the turn as a time-out.
    QMessageBox::warning(&screen_, QCoreApplication::applicationName(),
                         QString::fromUtf8("Ocorreu um erro ao buscar a pergunta!"));
}

static bool MusicHeard() {
    // True when there is no music channel, it is disabled, or nothing is playing.
    return !MusicChannel || !MusicChannel->Enabled || !MusicChannel->MusicPlaying();
}

void TLocalScreen::Post(std::function<void()> step) {
    // With screen_ as the context object, Qt drops the queued step if the screen is destroyed
    // first.
    QTimer::singleShot(0, &screen_,
                       [this, step = std::move(step)]() mutable { RunWhenHeard(std::move(step)); });
}

void TLocalScreen::RunWhenHeard(std::function<void()> step) {
    // While an outcome track plays, the step is retried every 50 ms. Once it has been heard the
    // hold is cleared, so later steps run at once.
    if (holdForMusic_ && !MusicHeard()) {
        QTimer::singleShot(50, &screen_,
                           [this, step = std::move(step)]() mutable { RunWhenHeard(std::move(step)); });
        return;
    }
    holdForMusic_ = false;
    step();
}

// A player has just left the game: the music of his outcome and his prize, or the film of
// leaving with nothing.
void TLocalScreen::PlayerOut(int n) {
    const TPlayerSlot& slot = game_.Session.Players(n);
    const char* track = nullptr;
    // A right outcome at kMillion gets its music in MatchOver instead. Outcomes with no track
    // here, such as a time-out, hold nothing.
    if (slot.Outcome == TOutcome::Right && slot.Prize != kMillion) track = "ganhou02";
    if (slot.Outcome == TOutcome::Wrong) track = "perdeu";
    if (slot.Outcome == TOutcome::Stopped) track = "parou";
    if (MusicChannel) {
        // The question's looped music must not hold the session: it stops here, and the
        // wait below is only for a track started for this outcome.
        MusicChannel->StopMusic();
        if (track) MusicChannel->PlayMusic(track, false);
        MusicChannel->SetVolume(200);
    }
    // A prize above zero is announced; leaving with nothing plays the "bagout" film if a hook is
    // set.
    if (slot.Prize > 0)
        announce_.Announce(std::to_string(slot.Prize), true, game_.Session.Current().AllLifelinesUnused());
    else if (playFilm_)
        playFilm_("bagout");
    // The game goes on once the outcome's music has been heard.
    holdForMusic_ = track != nullptr;
}

void TLocalScreen::MatchOver(bool hadResults) {
    if (!hadResults) {
        // Abandoned (the program is ending): nothing more is shown or stored.
        screen_.EndMatch();
        announce_.close();
        if (over_) over_();
        return;
    }
    // A million winner gets the music, the "ENCERRA" film and the million's announcement before
    // the records.
    if (game_.Session.MillionWinner()) {
        if (MusicChannel) {
            MusicChannel->PlayMusic("ganhou02", false);
            MusicChannel->SetVolume(200);
        }
        if (playFilm_) playFilm_("ENCERRA");
        announce_.Announce(std::to_string(kMillion), true, game_.Session.Current().AllLifelinesUnused());
    }
    FinishWhenHeard();
}

void TLocalScreen::FinishWhenHeard() {
    // Polls every 50 ms while music plays. If the announcement set SkipMusic, the music is faded
    // and stopped instead, and the records come at once.
    if (MusicChannel && MusicChannel->MusicPlaying()) {
        if (!announce_.SkipMusic) {
            QTimer::singleShot(50, &screen_, [this] { FinishWhenHeard(); });
            return;
        }
        MusicChannel->FadeDownWait(0, 1);
        MusicChannel->StopMusic();
    }
    records_.ShowRecords(&game_.Session);
    announce_.close();
    if (over_) over_();
}
