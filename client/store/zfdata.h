// The question data object: the groups chosen for a game, and fetching, decrypting and
// splitting one question of a group and level.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fb {
class Connection;
}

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
