#include "speech.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>

namespace {

int RomanValue(const std::string& word) {
    static const std::string digits = "IVXLCDM";
    static const int values[] = {1, 5, 10, 50, 100, 500, 1000};
    int total = 0;
    for (size_t i = 0; i < word.size(); ++i) {
        const size_t at = digits.find(word[i]);
        if (at == std::string::npos) return 0;
        const size_t next = i + 1 < word.size() ? digits.find(word[i + 1]) : std::string::npos;
        total += next != std::string::npos && values[next] > values[at] ? -values[at] : values[at];
    }
    return total;
}

std::string Ordinal(int n) {
    static const char* const units[] = {"",       "primeiro", "segundo", "terceiro", "quarto",
                                        "quinto", "sexto",    "sétimo",  "oitavo",   "nono"};
    static const char* const tens[] = {"", "décimo", "vigésimo", "trigésimo"};
    if (n < 1 || n > 39) return std::to_string(n);
    std::string word = tens[n / 10];
    if (n % 10) word += (word.empty() ? "" : " ") + std::string(units[n % 10]);
    return word;
}

// Acronyms the voice says well as words.
const std::set<std::string> kSaidAsWords = {"ONU",    "OTAN",     "OEA", "NASA", "UNESCO", "FIFA", "OPEP",
                                            "UNICEF", "MERCOSUL", "PIB", "AIDS", "LED",    "RAM"};

// Letters that read as a Roman number and never stand for one.
const std::set<std::string> kNeverNumbers = {"CD", "DVD", "LCD", "DC", "MC", "MIDI", "CLI"};

bool IsUpperWord(const std::string& w) {
    return w.size() >= 2 && std::all_of(w.begin(), w.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::string Lower(std::string w) {
    for (char& c : w)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return w;
}

std::string Spelled(const std::string& w) {
    std::string out;
    for (size_t i = 0; i < w.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(w[i]));
        if (i && (!digit || !std::isdigit(static_cast<unsigned char>(w[i - 1])))) out += ' ';
        out += w[i];
    }
    return out;
}

} // namespace

std::string SpokenForm(const std::string& text) {
    static const std::pair<const char*, const char*> units[] = {{"°C", " graus Celsius"},
                                                                {"°F", " graus Fahrenheit"},
                                                                {"°", " graus"},
                                                                {"km/h", "quilômetros por hora"},
                                                                {"km²", "quilômetros quadrados"},
                                                                {"m²", "metros quadrados"},
                                                                {"%", " por cento"},
                                                                {"a.C.", "antes de Cristo"},
                                                                {"d.C.", "depois de Cristo"},
                                                                {"km/s", "quilômetros por segundo"},
                                                                {"1º", "primeiro"},
                                                                {"1ª", "primeira"},
                                                                {" + ", " mais "},
                                                                {"Ctrl+", "Control "},
                                                                {"@", " arroba "},
                                                                {" & ", " e "},
                                                                {"Dr. ", "Doutor "},
                                                                {"Dra. ", "Doutora "},
                                                                {"Sr. ", "Senhor "},
                                                                {"Sra. ", "Senhora "},
                                                                {"Prof. ", "Professor "},
                                                                {"etc.", "etcétera"}};
    std::string t;
    // A blank to fill in, however long, is said as one.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '_') {
            t += text[i];
            continue;
        }
        if (i == 0 || text[i - 1] != '_') t += "lacuna";
    }
    for (const auto& [from, to] : units)
        for (size_t at; (at = t.find(from)) != std::string::npos;)
            t.replace(at, std::string(from).size(), to);
    // Word by word: a word is a run of ASCII letters and digits.
    std::string out, previous;
    for (size_t i = 0; i < t.size();) {
        if (!std::isalnum(static_cast<unsigned char>(t[i]))) {
            out += t[i++];
            continue;
        }
        size_t end = i;
        while (end < t.size() && (std::isalnum(static_cast<unsigned char>(t[end])) ||
                                  static_cast<unsigned char>(t[end]) >= 0x80))
            ++end;
        std::string w = t.substr(i, end - i);
        const bool letters = std::any_of(w.begin(), w.end(),
                                         [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
        const bool digits = std::any_of(w.begin(), w.end(),
                                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        const int roman = IsUpperWord(w) && !kNeverNumbers.count(w) ? RomanValue(w) : 0;
        const std::string before = Lower(previous);
        if (roman && (before == "século" || before == "séculos" || before == "sec"))
            w = std::to_string(roman);
        else if (roman && !previous.empty() && std::isupper(static_cast<unsigned char>(previous[0])))
            w = Ordinal(roman); // a king's, a pope's, a war's number
        else if (w == "km" || w == "kg" || w == "cm")
            w = w == "km" ? "quilômetros" : w == "kg" ? "quilos" : "centímetros";
        else if ((letters && digits) || (IsUpperWord(w) && !kSaidAsWords.count(w)))
            w = Spelled(w); // a Roman number out of a number's place too: an answer must not say its value
        out += w;
        previous = t.substr(i, end - i);
        i = end;
    }
    // The words put in may have brought a second space.
    std::string single;
    for (char c : out)
        if (c != ' ' || single.empty() || single.back() != ' ') single += c;
    while (!single.empty() && single.back() == ' ')
        single.pop_back();
    return single;
}

std::string QuestionReading(const std::string& question, const std::array<std::string, 4>& answers) {
    std::string text = SpokenForm(question);
    for (size_t n = 0; n < answers.size(); ++n) {
        if (answers[n].find_first_not_of(" \t") == std::string::npos) continue;
        text += "\n";
        text += static_cast<char>('A' + n);
        text += ": " + SpokenForm(answers[n]) + ".";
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

bool Upper(char c) {
    return c >= 'A' && c <= 'Z';
}

// The words of a UTF-8 text: runs of letters, digits and the bytes of accented letters, with
// a dot that ends an abbreviation kept.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    static const std::string quotes[] = {"“", "”", "‘", "’", "«", "»"};
    for (size_t i = 0; i <= text.size(); ++i) {
        unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
        for (const std::string& quote : quotes)
            if (text.compare(i, quote.size(), quote) == 0) {
                i += quote.size() - 1;
                c = ' '; // a quotation mark ends a word as a blank does
                break;
            }
        if (std::isalnum(c) || c >= 0x80) {
            word += static_cast<char>(c);
            continue;
        }
        if (c == '.' && !word.empty() && i + 1 < text.size() && text[i + 1] != ' ' && text[i + 1] != '\n') {
            word += '.'; // "1.000", "a.C."
            continue;
        }
        if (!word.empty()) words.push_back(c == '.' ? word + "." : word);
        word.clear();
    }
    return words;
}

} // namespace

std::vector<std::string> SpeechProblems(const std::string& text) {
    static const std::set<std::string> abbreviations = {
        "Sr.", "Sra.", "Srta.", "Dr.", "Dra.", "Prof.", "Profa.", "Sto.", "Sta.", "St.",  "n.",  "nº",
        "km",  "kg",   "cm",    "mm",  "ml",   "km/h",  "a.C.",   "d.C.", "etc.", "séc.", "Av.", "pág."};
    std::vector<std::string> problems;
    for (const std::string& word : Words(text)) {
        std::string bare = word;
        if (!bare.empty() && bare.back() == '.' && !abbreviations.count(bare)) bare.pop_back();
        if (abbreviations.count(word) || abbreviations.count(bare)) {
            problems.push_back("abreviatura: " + word);
            continue;
        }
        const bool allUpper = bare.size() >= 2 && std::all_of(bare.begin(), bare.end(), Upper);
        if (allUpper && bare.find_first_not_of("IVXLCDM") == std::string::npos &&
            !kNeverNumbers.count(bare)) {
            problems.push_back("algarismo romano: " + bare);
            continue;
        }
        if (allUpper && !kSaidAsWords.count(bare)) {
            problems.push_back("sigla: " + bare);
            continue;
        }
        const bool digits = bare.find_first_of("0123456789") != std::string::npos;
        const bool letters = std::any_of(bare.begin(), bare.end(), [](char c) {
            return std::isalpha(static_cast<unsigned char>(c)) || c & 0x80;
        });
        if (digits && letters) problems.push_back("número e letras: " + bare);
    }
    // Symbols the voice names or skips.
    static const char* const symbols[] = {"%", "&", "/", "°", "º", "ª", "²", "³", "+", "=", "$",
                                          "#", "@", "*", "<", ">", "~", "^", "_", "|", "\\"};
    for (const char* symbol : symbols)
        if (text.find(symbol) != std::string::npos) problems.push_back(std::string("símbolo: ") + symbol);
    return problems;
}
