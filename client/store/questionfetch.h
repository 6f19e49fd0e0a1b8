// The questions of a local game: the groups chosen for it, and fetching, decrypting and
// splitting one question of a group and level.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace fb {
class Connection;
}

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

    void AddGroup(int group);
    void RemoveGroupAt(int position);
    bool NextGroup();
    bool FetchQuestion(int group, char level);
    bool DecodeQuestion(const std::string& stored, bool useLocalKey);

  private:
    fb::Connection& connection_;
};
