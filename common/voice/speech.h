// The spoken questions: what the game reads aloud, the voice that says it, and what the voice
// would say badly. espeak-ng's Brazilian Portuguese voice renders a text into the game's audio
// format; nothing here needs a screen or a sound device. The game and the bank's tools share it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A question's text as the voice should say it (UTF-8): roman numerals as numbers ("século
// XIX" as "século 19", "Pedro II" as "Pedro segundo"), units and symbols in words ("°C",
// "km/h", "%"), letters run into digits and acronyms spelled ("H2O" as "H 2 O", "NBA" as
// "N B A"), but for the acronyms said as words ("ONU").
std::string SpokenForm(const std::string& text);

// What is read for a question (UTF-8): the question, then each answer still shown after its
// letter ("A: ..., B: ..."), each in its spoken form; an answer the cards took away is left out.
std::string QuestionReading(const std::string& question, const std::array<std::string, 4>& answers);

// What the lifelines' help says, read as it is shown: the audience's shares of answers A-D
// (per cent), the three students' answers (digits 1-4), and the answers the cards took away.
std::string SignsReading(const std::array<int, 4>& percents);
std::string StudentsReading(const std::string& answers);
std::string CardsReading(const std::vector<int>& taken);

// A prize as it is shown in text and given to a screen reader: "R$ 1.000".
std::string MoneyText(int64_t value);

// A line of the records as it is read: its place, the name, the prize and the questions.
std::string RecordReading(const std::string& place, const std::string& name, const std::string& prize,
                          const std::string& questions);

// The samples of a UTF-8 text said by the voice, at 44100 Hz, 16-bit stereo; empty, with
// `error` set, when the voice cannot be had. Any thread may call it; one text is rendered at
// a time.
std::vector<int16_t> RenderSpeech(const std::string& text, std::string* error = nullptr);

// What the voice would read badly in a text (UTF-8): roman numerals, abbreviations and
// acronyms, symbols, numbers run into letters. Each problem as "what: the word".
std::vector<std::string> SpeechProblems(const std::string& text);
