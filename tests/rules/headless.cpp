// What the game server will be made of, without a screen: a whole session refereed by the
// rules, on questions encoded and read back through the package format. It must build and
// run linking only the core, the questions and the rules.
#include "draws.h"
#include "gamesession.h"
#include "package.h"
#include "record.h"
#include "turn.h"

#include <cstdio>

int main() {
    const std::string key(32, 'k');
    TQuestionRecord record{"Qual é a capital do Brasil?", {"Brasília", "Rio", "Salvador", "Recife"}, 1};
    const TPackageLine written{.kind = TPackageLine::TKind::Question,
                               .number = 101,
                               .level = "A",
                               .stored = EncodeQuestion(record, key)};
    const std::string text = WritePackageLine(written);
    const TPackageLine line = ReadPackageLine(SplitLines(text).at(0));
    const auto question = DecodeQuestionRecord(line.stored, key);
    if (!question || question->correct != 1) return std::puts("record lost"), 1;

    RandSeed(2006);
    TGameSession session;
    session.PlayerCount = 2;
    for (int n = 1; n <= 2; ++n)
        session.Players(n).Active = session.Players(n).InGame = true;
    session.Start();
    while (session.BeginRound()) {
        while (const int n = session.BeginTurn()) {
            TTurn turn;
            turn.Begin(true, 42);
            std::array<int, 4> votes{};
            CastSigns(question->correct, votes);
            // Player 2 answers what the audience says; player 1 stops at 50000.
            if (n == 1 && session.ValueStop == 50000) {
                turn.Stop();
                session.ApplyStop(n);
            } else {
                const int pick = n == 1 ? question->correct : 1 + DrawCard() % 4;
                turn.Pick(pick);
                turn.Confirm();
                session.ApplyAnswer(n, pick == question->correct);
            }
            session.EndTurn();
        }
    }
    for (int n = 1; n <= 2; ++n)
        std::printf("player %d: %d\n", n, session.Players(n).Prize);
    return session.State() == TGameSession::TState::Finished ? 0 : 1;
}
