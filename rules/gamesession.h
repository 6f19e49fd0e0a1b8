// The rules of a game, shared by the client and the game server: the prize ladder, the
// eight player slots, the records a turn leaves in them, lifeline counting and the course
// of a local session. No screen, no database, no sound.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr int kMaxPlayers = 8;
constexpr int kQuestionSeconds = 40;  // the countdown of every question
constexpr int32_t kMillion = 1000000; // the top of the ladder, and every question after it
constexpr int32_t kStopCap = 500000;  // stopping never keeps more than this
constexpr uint8_t kSkips = 3;

// What the player's last question left in his slot.
enum class TOutcome : uint8_t { None = 0, Right = 1, Wrong = 2, Stopped = 3 };

enum class TLifeline : uint8_t { Skip, Cards, Signs, Students };

// One of the eight seats of a session.
struct TPlayerSlot {
    int32_t Id = 0; // online: the player's id on the server
    bool Active = false;
    bool Present = false; // online: sits in the room
    bool InGame = false;
    bool Ready = false; // online
    bool Admin = false; // online: owns the room
    std::string Name;   // at most 20 characters
    int32_t Prize = 0;
    uint8_t Skips = kSkips;
    uint8_t Students = 1;
    uint8_t Signs = 1;
    uint8_t Cards = 1;
    uint16_t Questions = 0; // questions faced in this session
    TOutcome Outcome = TOutcome::None;
    bool LifelineFree = true; // online: no lifeline request pending

    bool AllLifelinesUnused() const { return Skips == kSkips && Students == 1 && Signs == 1 && Cards == 1; }
    uint8_t& Left(TLifeline kind);
    uint8_t Left(TLifeline kind) const;
};

class TGameSession {
  public:
    bool Online = false;
    uint8_t PlayerCount = 0; // slots 1..PlayerCount take part
    uint8_t PlayersLeft = 0;
    uint8_t LadderStep = 0;  // 1..5 within the level, 0 before the first question
    uint8_t LadderLevel = 1; // 1..4
    uint8_t CurrentPlayer = 1;
    int32_t ValueRight = 0; // held after a right answer
    int32_t ValueStop = 0;  // kept by stopping
    int32_t ValueWrong = 0; // kept after a wrong answer
    std::array<TPlayerSlot, kMaxPlayers> Slots;

    // Slots numbered 1..8, as the game counts them.
    TPlayerSlot& Players(int n) { return Slots.at(static_cast<size_t>(n - 1)); }
    const TPlayerSlot& Players(int n) const { return Slots.at(static_cast<size_t>(n - 1)); }
    TPlayerSlot& Current() { return Players(CurrentPlayer); }
    const TPlayerSlot& Current() const { return Players(CurrentPlayer); }
    static bool ValidSlot(int n) { return n >= 1 && n <= kMaxPlayers; }

    void ResetSession();
    // Moves the ladder one question up; once per round.
    void AdvanceLadder();
    bool AnyPlayerInGame() const;
    bool SessionFinished() const;
    // The question level of the current ladder level: 'A'..'D'.
    char LevelLetter() const { return static_cast<char>('A' + LadderLevel - 1); }
    bool MillionQuestion() const { return ValueRight == kMillion; }

    // What a turn leaves in a slot, for a local verdict and the server's alike. Each is
    // refused (false, nothing changed) for a slot that is not in the game: a verdict for a
    // turn that has ended already.
    bool ApplyAnswer(int slot, bool right);
    bool ApplyStop(int slot);
    bool ApplyTimeOut(int slot); // out, keeping prize and outcome
    bool ApplyForfeit(int slot); // out with nothing (the countdown was tampered with)

    // A lifeline can be used while some is left and the question is not the million one.
    bool LifelineAvailable(int slot, TLifeline kind) const;
    bool UseLifeline(int slot, TLifeline kind);

    // The course of a local session: rounds up the ladder, a turn for every player still in
    // the game in slot order, until the session ends.
    enum class TState { Idle, BetweenRounds, InRound, InTurn, Finished };
    TState State() const { return state_; }
    bool Running() const { return state_ != TState::Idle && state_ != TState::Finished; }
    // Resets the session for slots 1..PlayerCount; refused while one runs.
    bool Start();
    // The next round, the ladder one step up; false when the session is over.
    bool BeginRound();
    // The next player of the round (his question counted), or 0 when the round is over.
    int BeginTurn();
    bool EndTurn();
    // The first slot holding the million when the session ended on it, else 0.
    int MillionWinner() const;
    // Gives up a running session (the program is ending).
    void Abandon() { state_ = TState::Finished; }

  private:
    bool Leave(int slot);
    TState state_ = TState::Idle;
    int turnCursor_ = 0;
    bool endedOnMillion_ = false;
};
