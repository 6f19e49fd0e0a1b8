#include "record.h"

#include "cipher.h"
#include "text.h"

std::string PlainRecord(const TQuestionRecord& record) {
    std::string text = record.question;
    for (const auto& answer : record.answers)
        text += '\t' + answer;
    return text + '\t' + std::to_string(record.correct);
}

std::string EncodeQuestion(const TQuestionRecord& record, const std::string& key) {
    TPakAES cipher;
    cipher.SetKey(key);
    return cipher.EncryptText(PlainRecord(record));
}

std::optional<TQuestionRecord> DecodeQuestionRecord(const std::string& stored, const std::string& key) {
    try {
        TPakAES cipher;
        cipher.SetKey(key);
        std::string rest = cipher.DecryptText(stored);
        TQuestionRecord record;
        record.question = CutToken(rest, '\t');
        for (auto& answer : record.answers)
            answer = CutToken(rest, '\t');
        // A right answer outside 1..4 could never be given: such a record counts as damaged.
        if (rest.empty() || rest[0] < '1' || rest[0] > '4') return std::nullopt;
        record.correct = rest[0] - '0';
        return record;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
