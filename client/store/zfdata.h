// The question data object: the groups chosen for a game, fetching, decrypting and
// splitting one question of a group and level, and the game session it is played in.
#pragma once

#include "gamesession.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace fb {
class Connection;
}

// The questions' side: the chosen groups and the question at hand.
class TQuestionFetch {
  public:
    // Fetches through `connection` (the data module's).
    explicit TQuestionFetch(fb::Connection& connection);

    std::string LocalKey;
    std::string Question;
    std::array<std::string, 4> Answers;
    int CorrectAnswer = 0;
    char Level = 0;
    std::vector<std::string> Groups; // group numbers in decimal, in the order chosen
    int GroupCursor = -1;
    int CurrentGroup = -1;
    std::vector<std::string> ServerPackages;

    void AddGroup(int group);
    void RemoveGroupAt(int position);
    bool NextGroup();
    bool FetchQuestion(int group, char level);
    bool DecodeQuestion(const std::string& stored, bool useLocalKey);

  private:
    fb::Connection& connection_;
};

class TZfData : public TQuestionFetch, public TGameSession {
  public:
    using TQuestionFetch::TQuestionFetch;
};

extern std::unique_ptr<TZfData> ZfData;
