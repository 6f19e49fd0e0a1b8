#include "zfdata.h"

#include "cipher.h"
#include "firebird.h"
#include "settings.h"
#include "text.h"

#include <QCoreApplication>
#include <algorithm>

std::unique_ptr<TZfData> ZfData;

TZfData::TZfData(fb::Connection& connection) : connection_(connection) {}

void TZfData::AddGroup(int group) {
    const std::string text = std::to_string(group);
    if (std::find(Groups.begin(), Groups.end(), text) == Groups.end()) Groups.push_back(text);
}

void TZfData::RemoveGroupAt(int position) {
    if (position >= 0 && position < static_cast<int>(Groups.size())) Groups.erase(Groups.begin() + position);
}

bool TZfData::NextGroup() {
    if (Groups.empty()) return false;
    if (++GroupCursor >= static_cast<int>(Groups.size())) GroupCursor = 0;
    std::string entry = Groups[static_cast<size_t>(GroupCursor)];
    try {
        CurrentGroup = CutTokenInt(entry, '\t');
    } catch (const EConvertError&) {
        CurrentGroup = 0;
    }
    return true;
}

bool TZfData::FetchQuestion(int group, char level) {
    fb::Result result;
    // The stored text is at most 512 characters; reading more would only waste time.
    if (!connection_.Execute("EXECUTE PROCEDURE BUSCAR_PERGUNTA(?, ?)", {int64_t{group}, std::string(1, level)},
                             &result, 512) ||
        result.rows.empty())
        return false;
    const std::string stored = result.rows[0][0].value_or("");
    const bool serverOnly = result.rows[0][1].value_or("") == "T";
    if (TrimBlanks(stored).empty()) return false;
    if (!DecodeQuestion(stored, serverOnly)) return false;
    Level = level;
    return true;
}

bool TZfData::DecodeQuestion(const std::string& stored, bool useLocalKey) {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    auto record = DecodeQuestionRecord(stored, useLocalKey ? LocalKey : Secrets().QuestionKey);
    if (!record) return false;
    Question = std::move(record->question);
    Answers = std::move(record->answers);
    CorrectAnswer = record->correct;
    return true;
}

std::optional<TQuestionRecord> DecodeQuestionRecord(const std::string& stored, const std::string& key) {
    try {
        TPakAES cipher;
        cipher.SetKey(key);
        std::string rest = cipher.DecryptText(stored);
        TQuestionRecord record;
        record.question = CutToken(rest, '\t');
        for (auto& answer : record.answers) answer = CutToken(rest, '\t');
        // A right answer outside 1..4 could never be given: such a record counts as damaged.
        if (rest.empty() || rest[0] < '1' || rest[0] > '4') return std::nullopt;
        record.correct = rest[0] - '0';
        return record;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string EncodeQuestion(const TQuestionRecord& record, const std::string& key) {
    TPakAES cipher;
    cipher.SetKey(key);
    std::string text = record.question;
    for (const auto& answer : record.answers) text += '\t' + answer;
    return cipher.EncryptText(text + '\t' + std::to_string(record.correct));
}

void TZfData::ResetSession() {
    Online = false;
    LadderStep = 0;
    LadderLevel = 1;
    CurrentPlayer = 1;
    ValueRight = ValueStop = ValueWrong = 0;
    for (int n = 1; n <= PlayerCount; ++n) {
        TPlayerSlot& slot = Players(n);
        slot.Prize = 0;
        slot.Skips = 3;
        slot.Signs = slot.Students = slot.Cards = 1;
        slot.Questions = 0;
        slot.Outcome = 0;
    }
    PlayersLeft = PlayerCount;
}

void TZfData::AdvanceLadder() {
    if (++LadderStep > 5) {
        ++LadderLevel;
        LadderStep = 1;
    }
    if (LadderLevel > 4) LadderLevel = 4;
    if (LadderLevel == 4) LadderStep = 1;
    ValueStop = std::min(ValueRight, 500000);
    ValueWrong = ValueStop / 2;
    int32_t value = 100;
    for (int i = 0; i < LadderLevel; ++i) value *= 10;
    ValueRight = value * LadderStep;
    if (ValueRight == 1000000) ValueWrong = 0;
}

bool TZfData::AnyPlayerInGame() const {
    if (Online) return false;
    for (int n = 0; n < PlayerCount && n < kMaxPlayers; ++n)
        if (Slots[static_cast<size_t>(n)].InGame) return true;
    return false;
}

bool TZfData::SessionFinished() const { return Online || (ValueRight == 1000000 && PlayersLeft == 1); }
