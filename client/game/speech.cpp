#include "speech.h"

#include <espeak-ng/speak_lib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

std::string QuestionReading(const std::string& question, const std::array<std::string, 4>& answers) {
    std::string text = question;
    for (size_t n = 0; n < answers.size(); ++n) {
        if (answers[n].find_first_not_of(" \t") == std::string::npos) continue;
        text += "\n";
        text += static_cast<char>('A' + n);
        text += ": " + answers[n] + ".";
    }
    return text;
}

namespace {

std::string Letter(int answer) {
    return answer >= 1 && answer <= 4 ? std::string(1, static_cast<char>('A' + answer - 1)) : "?";
}

} // namespace

std::string SignsReading(const std::array<int, 4>& percents) {
    std::string text = "Placas:";
    for (size_t n = 0; n < percents.size(); ++n)
        text += " " + Letter(static_cast<int>(n) + 1) + ", " + std::to_string(percents[n]) + " por cento.";
    return text;
}

std::string StudentsReading(const std::string& answers) {
    static const char* const who[] = {"O primeiro", "O segundo", "O terceiro"};
    std::string text = "Universitários:";
    for (size_t n = 0; n < answers.size() && n < 3; ++n)
        text += std::string(" ") + who[n] + " diz " + Letter(answers[n] - '0') + ".";
    return text;
}

std::string CardsReading(const std::vector<int>& taken) {
    if (taken.empty()) return "As cartas não tiraram nenhuma resposta.";
    std::string list;
    for (size_t n = 0; n < taken.size(); ++n)
        list += (n == 0 ? "" : n + 1 == taken.size() ? " e " : ", ") + Letter(taken[n]);
    return taken.size() == 1 ? "As cartas tiraram a resposta " + list + "."
                             : "As cartas tiraram as respostas " + list + ".";
}

std::string MoneyText(int64_t value) {
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > (value < 0 ? 1 : 0); at -= 3)
        digits.insert(static_cast<size_t>(at), ".");
    return "R$ " + digits;
}

namespace {

// A number as a cell shows it ("     1000", "03"), as it is said.
std::string Said(const std::string& number) {
    const size_t digits = number.find_first_not_of(" 0");
    if (digits == std::string::npos) return number.find('0') == std::string::npos ? "" : "0";
    return number.substr(digits, number.find_last_not_of(' ') - digits + 1);
}

} // namespace

std::string RecordReading(const std::string& place, const std::string& name, const std::string& prize,
                          const std::string& questions) {
    if (name.empty()) return "Lugar " + place + ": vazio.";
    const std::string count = Said(questions);
    return "Lugar " + place + ": " + name + ", " + Said(prize) + " reais, " + count +
           (count == "1" ? " pergunta." : " perguntas.");
}

namespace {

std::mutex voiceLock;
int voiceRate = 0; // samples a second of the voice, once it is open; -1 when it cannot be

int Collect(short* wave, int count, espeak_EVENT* events) {
    auto* samples = static_cast<std::vector<int16_t>*>(events->user_data);
    if (wave) samples->insert(samples->end(), wave, wave + count);
    return 0; // go on
}

bool OpenVoice(std::string* error) {
    if (voiceRate == 0) {
        voiceRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (voiceRate <= 0) voiceRate = -1;
        espeak_VOICE brazil{};
        brazil.languages = "pt-br";
        if (voiceRate > 0 && espeak_SetVoiceByProperties(&brazil) != EE_OK) voiceRate = -1;
        if (voiceRate > 0) espeak_SetSynthCallback(Collect);
    }
    if (voiceRate < 0 && error) *error = "espeak-ng has no Brazilian Portuguese voice here";
    return voiceRate > 0;
}

} // namespace

std::vector<int16_t> RenderSpeech(const std::string& text, std::string* error) {
    std::lock_guard<std::mutex> hold(voiceLock);
    std::vector<int16_t> voice, out;
    if (!OpenVoice(error)) return out;
    if (espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &voice) !=
        EE_OK) {
        if (error) *error = "espeak-ng could not say the text";
        return out;
    }
    // To the output's rate, by linear steps, and to both channels.
    const double step = static_cast<double>(voiceRate) / 44100;
    const size_t frames = voice.empty() ? 0 : static_cast<size_t>((voice.size() - 1) / step) + 1;
    out.reserve(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const double at = static_cast<double>(i) * step;
        const size_t k = static_cast<size_t>(at);
        const double part = at - static_cast<double>(k);
        const int next = k + 1 < voice.size() ? voice[k + 1] : voice[k];
        const auto sample = static_cast<int16_t>(voice[k] + (next - voice[k]) * part);
        out.push_back(sample);
        out.push_back(sample);
    }
    return out;
}

namespace {

std::string Trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

} // namespace

TClientOptions ReadClientOptions(const std::string& fileName) {
    TClientOptions options;
    std::ifstream in(fileName);
    for (std::string line; std::getline(in, line);) {
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
        const std::string name = Trimmed(line.substr(0, equals)), value = Trimmed(line.substr(equals + 1));
        if (name == "SpokenQuestions" && (value == "on" || value == "off"))
            options.spokenQuestions = value == "on";
        if (name == "ScreenSize" && (value == "own" || value == "fit"))
            options.ownScreenSize = value == "own";
    }
    return options;
}

bool WriteClientOptions(const std::string& fileName, const TClientOptions& options, std::string* error) {
    std::string kept;
    {
        std::ifstream in(fileName);
        for (std::string line; std::getline(in, line);)
            if (Trimmed(line.substr(0, line.find('='))) != "SpokenQuestions") kept += line + "\n";
    }
    const std::string part = fileName + ".new";
    {
        std::ofstream out(part, std::ios::trunc);
        out << kept << "SpokenQuestions = " << (options.spokenQuestions ? "on" : "off") << "\n";
        out.flush();
        if (!out) {
            if (error) *error = "cannot write " + part;
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(part, fileName, ec);
    if (ec && error) *error = "cannot replace " + fileName + ": " + ec.message();
    return !ec;
}
