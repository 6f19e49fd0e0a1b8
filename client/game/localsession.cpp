#include "localsession.h"

#include "cp1252.h"
#include "draws.h"
#include "form.h"
#include "game.h"
#include "gameforms.h"
#include "hooks.h"
#include "platform.h"
#include "popup.h"
#include "sound.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>

#include "clicklabel.h"

bool SkipFinalMusic = false;

TGameHooks GameHooks;

// --- the local game -----------------------------------------------------------------------

TLocalGame::TLocalGame(fb::Connection& connection, const std::string& localKey) : Questions(connection) {
    Questions.LocalKey = localKey;
}

void TLocalGame::Answer(int n) {
    FormGAME->ApplyAnswer(n == Questions.CorrectAnswer, Session.CurrentPlayer);
    FormGAME->CloseScreen();
}

void TLocalGame::Stop() {
    FormGAME->ApplyStop(Session.CurrentPlayer);
    if (Session.ValueStop == kStopCap) PlayCue("parou500mil", 2, true);
    FormGAME->CloseScreen();
}

void TLocalGame::TimeOut() {
    FormGAME->ShowTimeOut();
    FormGAME->CloseScreen();
}

void TLocalGame::Lifeline(TLifeline kind) {
    const int correct = Questions.CorrectAnswer;
    switch (kind) {
    case TLifeline::Skip:
        LoadNextQuestion();
        return FormGAME->ResumeAfterSkip();
    case TLifeline::Cards:
        FormPOPUP->ShowCards(-1);
        return FormGAME->ResumeAfterCards(AnswersToBlank(correct, FormPOPUP->CardValue));
    case TLifeline::Signs: {
        std::array<int, 4> votes{};
        if (!CastSigns(correct, votes)) PlayCue("vaiserdificil", 0, true);
        return FormGAME->ShowSigns(votes);
    }
    case TLifeline::Students:
        return FormGAME->ShowStudents(AskStudents(correct));
    }
}

bool TLocalGame::LoadNextQuestion() {
    Questions.NextGroup();
    if (!Questions.FetchQuestion(Questions.CurrentGroup, Session.LevelLetter())) {
        QMessageBox::warning(FormGAME, QCoreApplication::applicationName(),
                             QString::fromUtf8("Ocorreu um erro ao buscar a pergunta!"));
        return false;
    }
    FormGAME->ShowQuestion(Questions.Question, Questions.Answers);
    return true;
}

void TLocalGame::ShowPlayerLabels() {
    FormGAME->HidePlayerLines();
    if (Session.PlayerCount > 1) {
        for (int n = 1; n <= Session.PlayerCount; ++n) {
            const TPlayerSlot& slot = Session.Players(n);
            if (!slot.Active) continue;
            const char* colour = !slot.InGame ? "red" : n == Session.CurrentPlayer ? "yellow" : "white";
            FormGAME->ShowPlayerLine(n, slot.Name + "-" + std::to_string(slot.Prize), colour);
        }
    }
    FormGAME->lblUnique->hide();
    if (Session.PlayerCount == 1) {
        FormGAME->lblUnique->setText(FromCp1252(Session.Players(1).Name));
        FormGAME->lblUnique->show();
    }
}

// Waits, keeping the window alive, while the music channel plays what was started.
static void WaitForMusic() {
    if (!MusicChannel || !MusicChannel->Enabled) return;
    while (MusicChannel->MusicPlaying())
        WaitMilliseconds(1000);
}

static void PlayOutcome(const char* track) {
    if (!MusicChannel) return;
    MusicChannel->PlayMusic(track, false);
    MusicChannel->SetVolume(200);
}

// A player has just left the game: the music of his outcome and his prize, or the film of
// leaving with nothing.
void TLocalGame::AnnounceEnd(const TPlayerSlot& slot) {
    const char* track = nullptr;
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
    if (slot.Prize > 0)
        FormPerguntaValendo->Announce(std::to_string(slot.Prize), true, FullLifelines());
    else if (GameHooks.PlayFilm)
        GameHooks.PlayFilm("bagout");
    if (track) WaitForMusic();
}

void TLocalGame::Run() {
    if (!Session.Start()) return; // one session at a time
    SkipFinalMusic = false;
    while (!QuitRequested() && Session.BeginRound()) {
        FormPerguntaValendo->Announce(std::to_string(Session.ValueRight), false, FullLifelines());
        while (const int n = QuitRequested() ? 0 : Session.BeginTurn()) {
            TPlayerSlot& slot = Session.Players(n);
            ShowPlayerLabels();
            if (LoadNextQuestion()) {
                FormGAME->SetController(this); // the local game decides
                FormGAME->ShowModal();
            } else {
                // Without a question there is nothing fair to answer: after the warning the
                // turn ends as a time-out would, and the player keeps what he has won.
                Session.ApplyTimeOut(n);
            }
            if (QuitRequested()) break; // the turn was closed without a verdict
            Session.EndTurn();
            if (!slot.InGame) AnnounceEnd(slot);
        }
    }
    if (QuitRequested()) {
        // The program is ending: the session is given up where it stands and stores nothing.
        Session.Abandon();
        FormPerguntaValendo->close();
        return;
    }
    if (Session.MillionWinner()) {
        PlayOutcome("ganhou02");
        if (GameHooks.PlayFilm) GameHooks.PlayFilm("ENCERRA");
        FormPerguntaValendo->Announce(std::to_string(kMillion), true, FullLifelines());
    }
    while (MusicChannel && MusicChannel->MusicPlaying()) {
        if (SkipFinalMusic) {
            MusicChannel->FadeDownWait(0, 1);
            MusicChannel->StopMusic();
            break;
        }
        WaitMilliseconds(50);
    }
    FormRanking->ShowRecords(&Session);
    FormPerguntaValendo->close();
}
