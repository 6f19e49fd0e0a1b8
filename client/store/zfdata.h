// The question data object: the groups chosen for a game, and fetching, decrypting and
// splitting one question of a group and level.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fb {
class Connection;
}

// One of the eight seats of a session.
struct TPlayerSlot {
    int32_t Id = 0;          // online: the player's id on the server
    bool Active = false;
    bool Present = false;    // online: sits in the room
    bool InGame = false;
    bool Ready = false;      // online
    bool Admin = false;      // online: owns the room
    std::string Name;        // at most 20 characters
    int32_t Prize = 0;
    uint8_t Skips = 3;
    uint8_t Students = 1;
    uint8_t Signs = 1;
    uint8_t Cards = 1;
    uint16_t Questions = 0;  // questions faced in this session
    uint8_t Outcome = 0;     // last question: 0 none, 1 right, 2 wrong, 3 stopped
    bool LifelineFree = true;  // online: no lifeline request pending

    bool AllLifelinesUnused() const { return Skips == 3 && Students == 1 && Signs == 1 && Cards == 1; }
};

constexpr int kMaxPlayers = 8;

class TZfData {
public:
    // Fetches through `connection` (the data module's).
    explicit TZfData(fb::Connection& connection);

    std::string LocalKey;
    std::string Question;
    std::array<std::string, 4> Answers;
    int CorrectAnswer = 0;
    char Level = 0;
    std::vector<std::string> Groups;  // group numbers in decimal, in the order chosen
    int GroupCursor = -1;
    int CurrentGroup = -1;
    std::vector<std::string> ServerPackages;

    // The session.
    bool Online = false;
    uint8_t PlayerCount = 0;
    uint8_t PlayersLeft = 0;
    uint8_t LadderStep = 0;   // 1..5 within the level, 0 before the first question
    uint8_t LadderLevel = 1;  // 1..4
    uint8_t CurrentPlayer = 1;
    int32_t ValueRight = 0;   // held after a right answer
    int32_t ValueStop = 0;    // kept by stopping
    int32_t ValueWrong = 0;   // kept after a wrong answer
    std::array<TPlayerSlot, kMaxPlayers> Slots;
    // Slots numbered 1..8, as the game counts them.
    TPlayerSlot& Players(int n) { return Slots.at(static_cast<size_t>(n - 1)); }
    TPlayerSlot& Current() { return Players(CurrentPlayer); }

    void ResetSession();
    // Moves the ladder one question up; run once per round.
    void AdvanceLadder();
    bool AnyPlayerInGame() const;
    bool SessionFinished() const;
    // The level letter of the current ladder level: "A".."D".
    char LevelLetter() const { return static_cast<char>('A' + LadderLevel - 1); }

    void AddGroup(int group);
    void RemoveGroupAt(int position);
    bool NextGroup();
    bool FetchQuestion(int group, char level);
    bool DecodeQuestion(const std::string& stored, bool useLocalKey);

private:
    fb::Connection& connection_;
};

extern std::unique_ptr<TZfData> ZfData;

// A question record: question, four answers and the right one's number, tab-separated,
// stored encrypted under a key text.
struct TQuestionRecord {
    std::string question;
    std::array<std::string, 4> answers;
    int correct = 0;
};
std::string EncodeQuestion(const TQuestionRecord& record, const std::string& key);
// Nothing when the stored text does not decrypt into a record with a right answer 1-4.
std::optional<TQuestionRecord> DecodeQuestionRecord(const std::string& stored, const std::string& key);
