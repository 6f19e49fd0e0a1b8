// A question record: the question, four answers and the right one's number, TAB-separated,
// stored encrypted under a key text (the shipped key, or an installation's own key for
// questions only a server may hand out).
#pragma once

#include <array>
#include <optional>
#include <string>

struct TQuestionRecord {
    std::string question;
    std::array<std::string, 4> answers;
    int correct = 0; // 1..4
};

// The longest plain record a stored question may hold, and the longest stored (encrypted)
// text the client reads of a question: a longer one could never be played.
constexpr size_t kMaxRecordBytes = 384;
constexpr size_t kMaxStoredBytes = 512;

// The record before encryption.
std::string PlainRecord(const TQuestionRecord& record);
std::string EncodeQuestion(const TQuestionRecord& record, const std::string& key);
// Nothing when the stored text does not decrypt into a record with a right answer 1-4.
std::optional<TQuestionRecord> DecodeQuestionRecord(const std::string& stored, const std::string& key);
