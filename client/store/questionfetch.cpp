/*
 * Holds the groups chosen for a local game and the question last fetched. Groups are kept as
 * decimal text without duplicates, and NextGroup cycles through them, setting CurrentGroup.
 * FetchQuestion runs the database procedure for a group and level and passes the stored text to
 * DecodeQuestion. That fills Question, Answers and CorrectAnswer only when decoding succeeds.
 */
#include "questionfetch.h"

#include "cipher.h"
#include "firebird.h"
#include "record.h"
#include "settings.h"
#include "text.h"

#include <QCoreApplication>
#include <algorithm>

TQuestionFetch::TQuestionFetch(fb::Connection& connection) : connection_(connection) {}

void TQuestionFetch::AddGroup(int group) {
    const std::string text = std::to_string(group);
    // A group already chosen is ignored, so the first choice keeps its place.
    if (std::find(Groups.begin(), Groups.end(), text) == Groups.end()) Groups.push_back(text);
}

void TQuestionFetch::RemoveGroupAt(int position) {
    // An out-of-range position is ignored.
    if (position >= 0 && position < static_cast<int>(Groups.size())) Groups.erase(Groups.begin() + position);
}

bool TQuestionFetch::NextGroup() {
    if (Groups.empty()) return false;
    // Wraps around: from -1 the first call gives 0, and with 3 groups, cursor 2 goes back to 0.
    if (++GroupCursor >= static_cast<int>(Groups.size())) GroupCursor = 0;
    std::string entry = Groups[static_cast<size_t>(GroupCursor)];
    try {
        // The text before the first tab becomes the group; text that does not convert gives group
        // 0.
        CurrentGroup = CutTokenInt(entry, '\t');
    } catch (const EConvertError&) {
        CurrentGroup = 0;
    }
    return true;
}

bool TQuestionFetch::FetchQuestion(int group, char level) {
    fb::Result result;
    // Reading more of the stored text than a record can fill would only waste time.
    if (!connection_.Execute("EXECUTE PROCEDURE BUSCAR_PERGUNTA(?, ?)",
                             {int64_t{group}, std::string(1, level)}, &result, kMaxStoredBytes) ||
        result.rows.empty())
        return false;
    const std::string stored = result.rows[0][0].value_or("");
    // A second column of "T" makes DecodeQuestion use LocalKey instead of the operator's question
    // key.
    const bool serverOnly = result.rows[0][1].value_or("") == "T";
    // Blank stored text fails before decoding, leaving the previous question in place.
    if (TrimBlanks(stored).empty()) return false;
    if (!DecodeQuestion(stored, serverOnly)) return false;
    // Level changes only when the whole fetch and decode succeeded.
    Level = level;
    return true;
}

bool TQuestionFetch::DecodeQuestion(const std::string& stored, bool useLocalKey) {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    auto record = DecodeQuestionRecord(stored, useLocalKey ? LocalKey : Secrets().QuestionKey);
    if (!record) return false;
    Question = std::move(record->question);
    Answers = std::move(record->answers);
    CorrectAnswer = record->correct;
    return true;
}
