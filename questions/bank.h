// The question bank's sources: one UTF-8 file per category,
//   categoria: <number> | <name>
//   <level A-D> | <question> | <answer 1> | <answer 2> | <answer 3> | <answer 4> | <right 1-4>
// with "#" comments and blank lines; "# lint: <check>, ..." waives the bank checker's checks
// (lint.h) for the question that follows. Texts are kept in Windows-1252, as they are stored.
#pragma once

#include "record.h"

#include <array>
#include <string>
#include <vector>

struct TBankQuestion {
    std::string file;
    int line = 0;
    char level = 'A';
    std::string question;
    std::array<std::string, 4> answers;
    int correct = 0;
    std::vector<std::string> waived; // the checks "# lint: ..." above it lets pass
};

struct TBankCategory {
    int number = 0;
    std::string name;
    std::string file;
    std::vector<TBankQuestion> questions;
};

// The question as a stored record holds it.
TQuestionRecord RecordOf(const TBankQuestion& q);

// Reads every "*.txt" of `folder`, in name order. Each problem is reported as
// "file:line: what" in `errors`; the bank is good only when there are none.
std::vector<TBankCategory> LoadBank(const std::string& folder, std::vector<std::string>* errors);
