// The spoken questions: what the game reads aloud and the voice that says it. espeak-ng's
// Brazilian Portuguese voice renders a text into the audio output's own format; nothing here
// needs a screen or a sound device.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// What is read for a question (UTF-8): the question, then each answer still shown after its
// letter ("A: ..., B: ..."); an answer the cards took away is left out.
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

// The player's choices kept in the program folder's "quibo.cfg", "Name = value" lines.
struct TClientOptions {
    bool spokenQuestions = false; // "SpokenQuestions = on|off"
    bool ownScreenSize = false;   // "ScreenSize = own|fit": the screens at 800 x 600, not scaled up
};
const char* const kClientOptionsFile = "quibo.cfg";
// A missing or unreadable file, or a line it does not know, leaves the defaults.
TClientOptions ReadClientOptions(const std::string& fileName);
// Written beside the file and moved over it; other lines of the file are kept.
bool WriteClientOptions(const std::string& fileName, const TClientOptions& options,
                        std::string* error = nullptr);
