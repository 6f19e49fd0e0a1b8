// quibo-pack: the envelope cipher and digests from the command line, for preparing and checking
// protected texts by hand and from scripts. It is the seed of the question-package builder:
// every subcommand is one entry of the command table, with its options declared beside it.
#include "bank.h"
#include "builder.h"
#include "cipher.h"
#include "codepage.h"
#include "files.h"
#include "lint.h"
#include "package.h"
#include "release.h"
#include "signature.h"
#include "speech.h"
#include "text.h"
#include "textfit.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The program name starts every usage line and every error message, and is the prefix used when
// printing each command's synopsis.
constexpr std::string_view kProgram = "quibo-pack";
// 65535 bytes is the largest payload seal accepts; one byte more is refused before the cipher is
// called, so the command summary's "under 65536 bytes" holds.
constexpr size_t kMaxSealPayload = 0xFFFF;

// Bad command line: exit status 2. Bad input or a failed operation: exit status 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
    // Left empty where the error is thrown; Run fills it with the failing command's synopsis on
    // the way out, and main falls back to the general usage line while it is still empty.
    std::string usage; // the command's own usage line, once known
};
// Raised for bad input or a failed operation; main turns it, and any other std::exception that is
// not a UsageError, into exit status 1.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The parsed options of one command. Option gives the same empty string for an absent option and
// for one given as "--x=", so callers that must tell these apart ask Has first.
struct Invocation {
    // std::less<> lets find take a string_view directly, so lookups by option name build no
    // temporary std::string.
    std::map<std::string, std::string, std::less<>> options; // "--key" -> its value
    std::string Option(std::string_view name) const {
        const auto it = options.find(name);
        return it == options.end() ? std::string() : it->second;
    }
    bool Has(std::string_view name) const { return options.find(name) != options.end(); }
};

struct OptionSpec {
    std::string_view name;  // "--key"
    std::string_view value; // placeholder shown in help, "HEX"
    std::string_view help;
};

// One row of the command table: ParseArguments accepts exactly the options listed here, and run's
// return value becomes the exit status.
struct Command {
    std::string_view name;
    std::string_view summary;
    std::vector<OptionSpec> options;
    int (*run)(const Invocation&);
};

// --- input and output ----------------------------------------------------------------------

std::string ReadStdin() {
    std::string data;
    // A 64 KiB stack buffer; input of any length is gathered by appending chunk after chunk until
    // fread returns 0.
    char buffer[1 << 16];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        data.append(buffer, got);
    // fread returning 0 means either end of input or an error; ferror tells them apart, so a read
    // failure is not mistaken for a short input.
    if (std::ferror(stdin)) throw Failure("cannot read standard input");
    return data;
}

void WriteStdout(std::string_view bytes) {
    // The flush is checked as well as the write, so a closed pipe or a full disk is reported here
    // with exit status 1 instead of being lost at exit.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
        throw Failure("cannot write standard output");
}

void PrintLine(std::string text) {
    text += '\n';
    WriteStdout(text);
}

// Base64 that came through a terminal or a file usually ends in a line break.
std::string WithoutTrailingBlanks(std::string text) {
    // Only trailing space, tab, CR and LF are stripped; blanks inside the text stay and will fail
    // the Base64 check.
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

// The library ignores a short final group, as its peers expect; here a cut-off text is a
// mistake worth reporting, as is anything outside the alphabet.
void RequireBase64(const std::string& text) {
    // The length test comes first so that a cut-off text gets the specific message: 10 characters
    // fail here with "its length 10 is not a multiple of 4".
    if (text.size() % 4 != 0)
        throw Failure("standard input is not Base64: its length " + std::to_string(text.size()) +
                      " is not a multiple of 4");
    try {
        // The decoded bytes are thrown away; the call is made only so that a character outside the
        // alphabet raises EConvertError.
        Base64Decode(text);
    } catch (const EConvertError& e) {
        throw Failure(std::string("standard input is not Base64: ") + e.what());
    }
}

// An argument quoted in a message; control characters would break the one-line report.
std::string Quoted(std::string_view text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += static_cast<unsigned char>(c) < ' ' || c == 127 ? '?' : c;
    return quoted + "'";
}

// Accepts either case; -1 marks any other character so KeyText can report its position.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The key text travels as hex so that any bytes, NUL included, can be given.
std::string KeyText(const Invocation& call) {
    // Has is checked before the value so that "--key" missing and "--key=" empty get different
    // messages.
    if (!call.Has("--key")) throw UsageError("missing --key HEX (the key text's bytes in hex)");
    const std::string hex = call.Option("--key");
    if (hex.empty()) throw UsageError("--key is empty; give the key text's bytes in hex");
    if (hex.size() % 2 != 0) throw UsageError("--key has an odd number of hex digits");
    // Each pair of hex digits fills one byte, so the key is half as long as the hex text; the
    // odd-length check above guarantees the pairs come out even.
    std::string key(hex.size() / 2, '\0');
    for (size_t i = 0; i < hex.size(); ++i) {
        const int digit = HexDigit(hex[i]);
        if (digit < 0)
            throw UsageError("--key holds " + Quoted(hex.substr(i, 1)) + " at position " +
                             std::to_string(i + 1) + ", which is not a hex digit");
        // The byte is built by shifting: for "4a", digit 4 first makes the byte 0x04, then digit
        // 10 makes (0x04 << 4) | 10 = 0x4a. The byte starts at '\0', so the first shift of each
        // pair brings in nothing stale.
        key[i / 2] = static_cast<char>(key[i / 2] << 4 | digit);
    }
    return key;
}

void UseKey(TPakAES& aes, const Invocation& call) {
    aes.SetKey(KeyText(call));
}

// --- subcommands ---------------------------------------------------------------------------

int Encrypt(const Invocation& call) {
    TPakAES aes;
    UseKey(aes, call);
    const std::string plain = ReadStdin();
    const std::string text = aes.EncryptText(plain);
    // An empty result counts as failure only when there was input, so an empty standard input
    // prints whatever the cipher returns for it.
    if (text.empty() && !plain.empty()) throw Failure("encryption failed");
    PrintLine(text);
    return 0;
}

int Decrypt(const Invocation& call) {
    TPakAES aes;
    UseKey(aes, call);
    // Trailing blanks are removed before the Base64 check, which would otherwise fail on the usual
    // final newline.
    const std::string text = WithoutTrailingBlanks(ReadStdin());
    RequireBase64(text);
    // The plaintext is written as raw bytes with no newline added, so decrypting the output of
    // encrypt gives back the exact input.
    WriteStdout(aes.DecryptText(text));
    return 0;
}

int Seal(const Invocation& call) {
    TPakAES aes;
    UseKey(aes, call);
    const std::string payload = ReadStdin();
    if (payload.size() > kMaxSealPayload)
        throw Failure("a payload of " + std::to_string(payload.size()) +
                      " bytes is too long to seal (at most " + std::to_string(kMaxSealPayload) + ")");
    const std::string text = aes.SealText(payload);
    // Unlike encrypt, any empty result is a failure here, because sealing always produces a
    // non-empty text.
    if (text.empty()) throw Failure("sealing failed");
    PrintLine(text);
    return 0;
}

int Open(const Invocation& call) {
    TPakAES aes;
    UseKey(aes, call);
    const std::string text = WithoutTrailingBlanks(ReadStdin());
    RequireBase64(text);
    // TryOpenSealed, because a sealed empty payload is valid and must not read as a failure.
    const auto payload = aes.TryOpenSealed(text);
    if (!payload)
        throw Failure("standard input does not open under this key (wrong key, damaged, or not sealed)");
    WriteStdout(*payload);
    return 0;
}

int Md5Hex(const Invocation&) {
    PrintLine(MD5Hex(ReadStdin()));
    return 0;
}

// --- the question bank ----------------------------------------------------------------------

std::vector<TBankCategory> LoadCheckedBank(const Invocation& call) {
    // Every command that reads the bank needs --content; the option spec alone does not make it
    // required.
    if (!call.Has("--content")) throw UsageError("missing --content DIR (the question bank's sources)");
    std::vector<std::string> errors;
    auto bank = LoadBank(call.Option("--content"), &errors);
    // All problems are collected and reported together; one bad source stops the command before
    // anything is written.
    if (!errors.empty()) {
        std::string all;
        for (const auto& e : errors)
            all += "\n  " + e;
        throw Failure(std::to_string(errors.size()) +
                      " problem(s) in the question bank, nothing written:" + all);
    }
    return bank;
}

// An absent option gives the fallback. A present one that does not parse, or parses to zero or
// less, gives the same usage error, so "--days 0" is rejected.
int Number(const Invocation& call, std::string_view name, int fallback) {
    if (!call.Has(name)) return fallback;
    std::string text = call.Option(name);
    try {
        const int value = CutTokenInt(text, '\0');
        if (value > 0) return value;
    } catch (const EConvertError&) {
    }
    throw UsageError(std::string(name) + " must be a positive number");
}

std::string Required(const Invocation& call, std::string_view name) {
    if (!call.Has(name) || call.Option(name).empty()) throw UsageError("missing " + std::string(name));
    return call.Option(name);
}

TPackageInfo PackageInfo(const Invocation& call, int defaultNumber, const std::string& defaultName) {
    TPackageInfo info;
    // --number is optional here; Package checks for it separately after this returns.
    info.number = Number(call, "--number", defaultNumber);
    bool exact = false;
    // The name is converted to Windows-1252 before its length is checked, so the limit of 50
    // counts Windows-1252 bytes, not UTF-8 bytes.
    info.name = Utf8ToCp1252(call.Has("--name") ? call.Option("--name") : defaultName, &exact);
    // exact is false when the text held a character Windows-1252 cannot hold, and such a name is
    // refused rather than stored altered.
    if (info.name.empty() || info.name.size() > 50 || !exact)
        throw UsageError("--name must be 1 to 50 Windows-1252 characters");
    const std::time_t clock = std::time(nullptr);
    std::tm now{};
    // The clock is read even when --date and --time are both given, because the defaults below
    // need it.
    localtime_r(&clock, &now);
    if (call.Has("--date")) {
        const std::string text = call.Option("--date");
        try {
            info.date = ReadDayMonthYear(text);
            // An empty result from the reader is kept as no date. A present one with a year before
            // 1900, or any text over 10 characters, is thrown into the catch below so all bad
            // dates share one message.
            if (info.date && (info.date->year < 1900 || text.size() > 10)) throw EConvertError("");
        } catch (const EConvertError&) {
            throw UsageError("--date must be dd/mm/yyyy");
        }
    } else {
        info.date = TDate{now.tm_year + 1900, now.tm_mon + 1, now.tm_mday};
    }
    char clockText[16];
    std::snprintf(clockText, sizeof clockText, "%02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec);
    // The default is the current local time, e.g. "09:05:07"; a given --time is not parsed, only
    // limited in length.
    info.time = call.Has("--time") ? call.Option("--time") : clockText;
    if (info.time.size() > 8) throw UsageError("--time takes at most 8 characters");
    if (call.Has("--local-key")) {
        info.localKey = call.Option("--local-key");
        // Exactly 32 characters from 0-9 and A-F; a lower-case key is refused, not converted.
        if (info.localKey.size() != 32 ||
            info.localKey.find_first_not_of("0123456789ABCDEF") != std::string::npos)
            throw UsageError("--local-key must be 32 upper-case hex digits");
    }
    // An absent --categories gives an empty text, so the loop never runs and the empty list means
    // every category of the bank.
    std::string list = call.Option("--categories");
    while (!list.empty()) {
        try {
            // Each call consumes one number and its comma from the front of list, so the loop ends
            // when the text is used up. "3,7" gives categories 3 and 7.
            info.categories.push_back(CutTokenInt(list, ','));
        } catch (const EConvertError&) {
            throw UsageError("--categories takes category numbers separated by commas");
        }
    }
    return info;
}

// The lint's figures per level and its problems; true when there are none.
bool LintSummary(const std::vector<TBankCategory>& bank, std::string* text) {
    // The lint is run with the screen's text-fitting rules, which is how the fits check can judge
    // each text.
    const TLintReport report = LintBank(bank, ScreenTextFits());
    const auto percent = [](int part, int whole) {
        // The percentage is rounded to the nearest whole: 1 of 3 gives (100 + 1) / 3 = 33%, 2 of 3
        // gives (200 + 1) / 3 = 67%. A level with no questions shows 0% instead of dividing by
        // zero.
        return std::to_string(whole ? (part * 100 + whole / 2) / whole : 0) + "%";
    };
    *text += "level\tquestions\tright answer at 1/2/3/4\tright answer the longest\n";
    // The four rows are levels A to D, from index 0 to 3 of the report.
    for (size_t l = 0; l < 4; ++l) {
        const TLevelFigures& level = report.levels[l];
        *text += std::string(1, static_cast<char>('A' + l)) + "\t" + std::to_string(level.questions) + "\t";
        for (size_t p = 0; p < 4; ++p)
            *text += (p ? " " : "") + percent(level.rightAt[p], level.questions);
        *text += "\t" + percent(level.rightLongest, level.questions) + "\n";
    }
    for (const auto& problem : report.problems)
        *text += problem + "\n";
    *text += report.problems.empty() ? "lint: no problems\n"
                                     : "lint: " + std::to_string(report.problems.size()) + " problem(s)\n";
    // Only problems decide the result; the figures are information, so a skewed spread alone fails
    // only if the lint lists it as a problem.
    return report.problems.empty();
}

int Lint(const Invocation& call) {
    std::string text;
    const bool clean = LintSummary(LoadCheckedBank(call), &text);
    WriteStdout(text);
    // Exit status 1 when the lint found any problem, so a script can stop on an unclean bank.
    return clean ? 0 : 1;
}

int BankSummary(const Invocation& call) {
    const auto bank = LoadCheckedBank(call);
    std::string text;
    size_t total = 0;
    for (const auto& c : bank) {
        // Counts start at zero on first use, so a level with no questions still prints as "A:0".
        std::map<char, int> levels, positions;
        for (const auto& q : c.questions) {
            ++levels[q.level];
            // The right answer's position is stored as a digit character, so position 1 is counted
            // under '1'.
            ++positions[static_cast<char>('0' + q.correct)];
        }
        text += std::to_string(c.number) + "\t" + Cp1252ToUtf8(c.name);
        for (char l : {'A', 'B', 'C', 'D'})
            text += "\t" + std::string(1, l) + ":" + std::to_string(levels[l]);
        text += "\tright answer 1/2/3/4:";
        for (char p : {'1', '2', '3', '4'})
            text += " " + std::to_string(positions[p]);
        text += "\n";
        total += c.questions.size();
    }
    text += std::to_string(bank.size()) + " categories, " + std::to_string(total) + " questions\n";
    // bank runs the same lint as the lint command and appends it below the per-category lines,
    // with the same exit status rule.
    const bool clean = LintSummary(bank, &text);
    WriteStdout(text);
    return clean ? 0 : 1;
}

// Every question of the bank read as the game reads it with speech on, by the same voice; the
// ones it would read badly are listed, to be written otherwise in the sources.
int Speak(const Invocation& call) {
    const auto bank = LoadCheckedBank(call);
    size_t total = 0, done = 0, flagged = 0;
    // The total is counted before reading starts so progress can be shown as "read N of TOTAL".
    for (const auto& category : bank)
        total += category.questions.size();
    double seconds = 0;
    for (const auto& category : bank)
        for (const auto& q : category.questions) {
            std::array<std::string, 4> answers;
            for (size_t n = 0; n < answers.size(); ++n)
                answers[n] = Cp1252ToUtf8(q.answers[n]);
            const std::string reading = QuestionReading(Cp1252ToUtf8(q.question), answers);
            std::string error;
            const auto samples = RenderSpeech(reading, &error);
            // A question the voice cannot render stops the whole run, naming the source file and
            // line.
            if (samples.empty())
                throw Failure("the voice cannot say " + q.file + ":" + std::to_string(q.line) + ": " + error);
            // The sample count is divided by 2 and by 44100 to give seconds; 88200 samples count
            // as one second.
            seconds += static_cast<double>(samples.size()) / 2 / 44100;
            // Progress goes to standard error with a carriage return every 100 questions and at
            // the last one, so standard output holds only the flagged lines and the summary.
            if (++done % 100 == 0 || done == total)
                std::fprintf(stderr, "\rread %zu of %zu questions", done, total);
            const auto problems = SpeechProblems(reading);
            // Questions with no speech problems print nothing.
            if (problems.empty()) continue;
            ++flagged;
            std::string line = q.file + ":" + std::to_string(q.line) + ":";
            for (size_t k = 0; k < problems.size(); ++k)
                line += (k ? "; " : " ") + problems[k];
            PrintLine(line);
        }
    // Ends the progress line so the shell prompt does not overwrite it.
    std::fprintf(stderr, "\n");
    char summary[160];
    std::snprintf(summary, sizeof summary, "%zu questions, %.0f minutes of speech; %zu read badly", total,
                  seconds / 60, flagged);
    PrintLine(summary);
    // Exit status 1 when any question would be read badly.
    return flagged ? 1 : 0;
}

int BuildDb(const Invocation& call) {
    const auto bank = LoadCheckedBank(call);
    // Without options the database is package 1 with the default name; --number and --name can
    // override both.
    const TPackageInfo info = PackageInfo(call, 1, "Pacote Básico");
    std::string error;
    // --out is required only when the bank and package details have passed, so those errors are
    // reported first.
    if (!BuildDatabase(bank, info, Required(call, "--out"), &error)) throw Failure(error);
    return 0;
}

int Package(const Invocation& call) {
    const auto bank = LoadCheckedBank(call);
    // --name has no default here: Required throws before PackageInfo runs. The number defaults to
    // 0 only so that the line below can report a missing --number.
    const TPackageInfo info = PackageInfo(call, 0, Required(call, "--name"));
    if (!call.Has("--number")) throw UsageError("missing --number");
    std::vector<const TBankCategory*> chosen;
    std::string error;
    // The file is written only after every chosen category is found, and WriteFileAtomically
    // replaces the output only when it is complete.
    if (!SelectCategories(bank, info, &chosen, &error) ||
        !WriteFileAtomically(Required(call, "--out"), PackageText(chosen, info), &error))
        throw Failure(error);
    return 0;
}

int Check(const Invocation& call, bool list) {
    const std::string file = Required(call, "--file");
    // An absent --local-key gives an empty key, and the check reports server-only groups as not
    // checked.
    const std::string localKey = call.Option("--local-key");
    TCheckReport report;
    std::string error;
    // Only a name ending in ".fdb" is read as a database: "qzd.fdb" is a database, "extra.zqp" a
    // package. A name shorter than 4 characters is also read as a database.
    const bool isPackage = file.size() >= 4 && file.substr(file.size() - 4) != ".fdb";
    const bool clean = isPackage ? CheckPackage(file, localKey, list, &report, &error)
                                 : CheckDatabase(file, localKey, list, &report, &error);
    // An error means the file could not be checked at all, and no report is printed; problems
    // found in the questions only set the exit status to 1.
    if (!error.empty()) throw Failure(error);
    WriteStdout(report.text);
    return clean ? 0 : 1;
}

int CheckFile(const Invocation& call) {
    return Check(call, false);
}
int ListFile(const Invocation& call) {
    return Check(call, true);
}

// --- publishing updates ----------------------------------------------------------------------

// "a,b,c" into its items, none of them empty.
std::vector<std::string> ListOption(const Invocation& call, std::string_view name) {
    // Required rejects an absent or empty option, so the text always has at least one character
    // here.
    const std::string text = Required(call, name);
    std::vector<std::string> items;
    for (size_t at = 0; at <= text.size();) {
        // A missing comma gives npos, which min turns into the end of the text, so the last item
        // is taken whole.
        const size_t end = std::min(text.find(',', at), text.size());
        items.push_back(text.substr(at, end - at));
        // An empty item is refused wherever it is: "a,,b" and a trailing comma as in "a," both
        // fail, since after "a," the loop runs once more on the empty rest.
        if (items.back().empty())
            throw UsageError(std::string(name) + " holds an empty item in " + Quoted(text));
        at = end + 1;
    }
    return items;
}

std::string VersionOption(std::string_view name, const std::string& text) {
    if (!IsReleaseVersion(text))
        throw UsageError(std::string(name) + " takes versions of three digits, 100 to 999, not " +
                         Quoted(text));
    return text;
}

// Index lines: no control characters, and nothing that starts a section.
void RequireIndexLine(std::string_view name, const std::string& item) {
    // item[0] is safe because ListOption never yields an empty item. A leading '[' would read as a
    // section header in the index.
    if (item[0] == '[' ||
        std::any_of(item.begin(), item.end(), [](unsigned char c) { return c < ' ' || c == 127; }))
        throw UsageError(std::string(name) + " item " + Quoted(item) + " cannot be an index line");
}

void RequireHostPort(const std::string& item) {
    // The last colon splits host from port, so "::1:80" gives host "::1" and port "80". Without
    // any colon both parts are empty and the item is refused.
    const size_t colon = item.rfind(':');
    const std::string host = item.substr(0, colon == std::string::npos ? 0 : colon);
    const std::string port = colon == std::string::npos ? "" : item.substr(colon + 1);
    // stoi is reached only after the text is 1 to 5 digits, so it cannot overflow: "123456" fails
    // on length, "65536" parses and fails the range, "0" fails the lower bound.
    const bool goodPort = !port.empty() && port.size() <= 5 &&
                          port.find_first_not_of("0123456789") == std::string::npos && std::stoi(port) >= 1 &&
                          std::stoi(port) <= 65535;
    if (host.empty() || host.find_first_of(" \t") != std::string::npos || !goodPort)
        throw UsageError("--servers takes HOST:PORT items (port 1 to 65535), not " + Quoted(item));
    RequireIndexLine("--servers", item);
}

// A role's private key from its option; the reason when it is not an Ed25519 key.
std::string RoleKey(const Invocation& call, std::string_view option) {
    const std::string file = Required(call, option);
    std::string pem, error;
    // A file that reads but yields no public key is refused as not an Ed25519 private key; a read
    // failure reports the read error instead.
    if (!ReadFileText(file, &pem, &error) || PublicKeyOfPem(pem).empty())
        throw Failure("cannot sign with " + file + ": " +
                      (error.empty() ? "not an Ed25519 private key" : error));
    return pem;
}

TRole RoleOption(const Invocation& call) {
    const std::string name = Required(call, "--role");
    const auto role = RoleOfName(name);
    if (!role) throw UsageError("--role takes root, index, files, news or offers, not " + Quoted(name));
    return *role;
}

int KeysInit(const Invocation& call) {
    const std::string root = Required(call, "--root"), out = Required(call, "--out");
    // Role keys default to 365 days.
    const int days = Number(call, "--days", 365);
    std::string error;
    if (!InitKeys(root, out, days, &error)) throw Failure(error);
    std::string publicKey;
    // The key list just written is read back only to print the root public key; if it cannot be
    // read, the secrets.cfg line ends with an empty value.
    const auto list = NewestKeyList((fs::path(out) / "keys").string(), &error);
    WriteStdout("root key: " + root + " (keep it offline: it only signs key lists)\n" + "role keys: " + out +
                "/index.pem (the resign host), files.pem and news.pem (the publisher), " +
                "offers.pem (the game server)\nkey list 1: " + out +
                "/keys (publish it with every release)\n" + "for the game's secrets.cfg: RootPublicKey=hex:" +
                (list ? HexText(list->Roots[0], false) : "") + "\n");
    return 0;
}

int KeysRotate(const Invocation& call) {
    const std::string lists = Required(call, "--keys"), out = Required(call, "--out");
    const TRole role = RoleOption(call);
    std::string error;
    // Arguments are evaluated in an unspecified order, so which missing option is reported first
    // when several are missing is not fixed.
    if (!RotateKey(Required(call, "--root"), lists, role, out, Number(call, "--days", 365), &error))
        throw Failure(error);
    // The new list's version is read back for the message; "?" appears if it cannot be read,
    // though the rotation itself has already succeeded.
    const auto list = NewestKeyList(lists, &error);
    WriteStdout("new " + std::string(RoleName(role)) + " key: " + out + "\nkey list " +
                (list ? std::to_string(list->Version) : std::string("?")) + " written into " + lists +
                ": publish it, then sign with the new key\n");
    return 0;
}

int KeysRevoke(const Invocation& call) {
    const std::string lists = Required(call, "--keys");
    const TRole role = RoleOption(call);
    std::string error;
    if (!RevokeKeys(Required(call, "--root"), lists, role, &error)) throw Failure(error);
    const auto list = NewestKeyList(lists, &error);
    WriteStdout("key list " + (list ? std::to_string(list->Version) : std::string("?")) + " in " + lists +
                " has no " + RoleName(role) +
                " key: publish it; installations refuse that key from then on\n");
    return 0;
}

int Resign(const Invocation& call) {
    const std::string mirror = Required(call, "--mirror");
    // The default expiry is the one TRelease starts with, so resign and release share it.
    const int days = Number(call, "--expires", TRelease{}.expiresDays);
    std::string error;
    if (!ResignIndex(mirror, RoleKey(call, "--index-key"), days, &error)) throw Failure(error);
    WriteStdout("the index of " + mirror + " is good for " + std::to_string(days) + " day(s) from today\n");
    return 0;
}

int Release(const Invocation& call) {
    TRelease release;
    release.folder = Required(call, "--new");
    release.version = VersionOption("--new-version", Required(call, "--new-version"));
    // Both lists are required and pair up by position: the first --old folder is the installed
    // version named first in --old-version.
    const auto folders = ListOption(call, "--old"), versions = ListOption(call, "--old-version");
    if (folders.size() != versions.size())
        throw UsageError("--old names " + std::to_string(folders.size()) + " folder(s) but --old-version " +
                         std::to_string(versions.size()) + " version(s)");
    for (size_t i = 0; i < folders.size(); ++i) {
        const std::string version = VersionOption("--old-version", versions[i]);
        // An installed version equal to the new one, or given twice, is refused before anything is
        // published.
        if (version == release.version) throw UsageError("--old-version " + version + " is the new version");
        for (const auto& earlier : release.installed)
            if (earlier.version == version) throw UsageError("--old-version " + version + " given twice");
        release.installed.push_back({folders[i], version});
    }
    release.switches = Required(call, "--switches");
    // Up to six characters, each 0 or 1; an empty value never gets here because Required refuses
    // it.
    if (release.switches.size() > 6 || release.switches.find_first_not_of("01") != std::string::npos)
        throw UsageError("--switches takes up to six characters 0 or 1, not " + Quoted(release.switches));
    release.links = ListOption(call, "--links");
    for (const auto& link : release.links)
        RequireIndexLine("--links", link);
    release.servers = ListOption(call, "--servers");
    for (const auto& server : release.servers)
        RequireHostPort(server);
    release.out = Required(call, "--out");
    // --news is optional, but once given it must not be empty.
    if (call.Has("--news")) release.news = Required(call, "--news");
    release.expiresDays = Number(call, "--expires", release.expiresDays);
    release.keyLists = Required(call, "--keys");
    release.indexKey = RoleKey(call, "--index-key");
    release.filesKey = RoleKey(call, "--files-key");
    release.newsKey = RoleKey(call, "--news-key");

    TPublished published;
    std::string error;
    // All options are checked and all three role keys are read before PublishRelease is called, so
    // a bad option never leaves a half-written mirror tree.
    if (!PublishRelease(release, &published, &error)) throw Failure(error);
    std::string report = "version " + release.version + " published in " + release.out + "\n";
    for (const auto& package : published.packages)
        report += "  " + package.name + ": " + std::to_string(package.fetched) + " file(s) to fetch, " +
                  std::to_string(package.deleted) + " to delete\n";
    report += "  " + std::to_string(published.fileArchives) + " file archive(s), " +
              std::to_string(published.signatures) + " signature(s)\n";
    WriteStdout(report);
    return 0;
}

int Offer(const Invocation& call) {
    const std::string file = Required(call, "--package"), out = Required(call, "--out");
    const std::string installation = Required(call, "--installation");
    // Same form as --local-key: exactly 32 characters from 0-9 and A-F.
    if (installation.size() != 32 || installation.find_first_not_of("0123456789ABCDEF") != std::string::npos)
        throw UsageError("--installation takes an installation's key, 32 upper-case hex digits");
    const std::string key = RoleKey(call, "--offers-key");
    std::string package, error, why;
    const auto keys = NewestKeyList(Required(call, "--keys"), &error);
    // The offers key must be listed for the Offers role in the newest key list, otherwise nothing
    // is read or written.
    if (!keys || !KeyServesRole(*keys, key, TRole::Offers, &error)) throw Failure(error);
    if (!ReadFileText(file, &package, &error)) throw Failure(error);
    const TPackageFile read = ReadPackageFile(package);
    // The package is checked whole before signing, so the front of its lines exists when the
    // statement reads its number.
    if (!CheckPackageFile(read, &why)) throw Failure(file + " is not a whole question package: " + why);
    // The statement records the archive's file name, the current time in milliseconds since the
    // epoch, the installation and the package number from its first line.
    const TStatement statement{.Kind = TKind::Offer,
                               .Name = fs::path(out).filename().string(),
                               .Release = std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count(),
                               .Installation = installation,
                               .Package = read.lines.front().number};
    // The archive holds one entry, the package file's bytes under the name "package.zqp".
    if (!WriteSignedArchive(out, {{"package.zqp", {}, package}}, statement, key, &error))
        throw Failure(error);
    return 0;
}

// Option specs are shared between commands. Several commands declare "--out" with their own spec,
// so the same name gets different help text per command.
const OptionSpec kKeyOption{"--key", "HEX", "the key text's bytes in hex (any bytes, NUL included)"};
const OptionSpec kContent{"--content", "DIR", "the question bank's source folder"};
const OptionSpec kOut{"--out", "FILE", "the file to write (replaced only when complete)"};
const OptionSpec kNumber{"--number", "N", "the package number"};
const OptionSpec kName{"--name", "TEXT", "the package name"};
const OptionSpec kDate{"--date", "DD/MM/YYYY", "the package date (default today)"};
const OptionSpec kTime{"--time", "HH:MM:SS", "the package time (default now)"};
const OptionSpec kCategories{"--categories", "N,N", "the category numbers to include (default all)"};
const OptionSpec kLocalKey{"--local-key", "KEY", "an installation's key: server-only questions for it"};
const OptionSpec kFile{"--file", "FILE", "a question database (.fdb) or a package file"};

const OptionSpec kRoot{"--root", "PEM", "the root key (kept offline; init writes it, never beside a mirror)"};
const OptionSpec kKeysOut{"--out", "DIR", "where the role keys and the key list folder keys/ go"};
const OptionSpec kKeyLists{"--keys", "DIR", "the folder of the key lists (N.txt and N.txt.sig)"};
const OptionSpec kRole{"--role", "ROLE", "root, index, files, news or offers"};
const OptionSpec kNewKey{"--out", "PEM", "the new key (owner-only; never replaces a file)"};
const OptionSpec kDays{"--days", "N", "how many days a new role key is good (365)"};
const OptionSpec kIndexKey{"--index-key", "PEM", "the index key: signs the update index"};
const OptionSpec kFilesKey{"--files-key", "PEM", "the files key: signs the package lists and file archives"};
const OptionSpec kNewsKey{"--news-key", "PEM", "the news key: signs the news text"};
const OptionSpec kOffersKey{"--offers-key", "PEM", "the offers key: signs question packages offered"};
const OptionSpec kInstallation{"--installation", "KEY",
                               "the installation the package is for (its local key)"};
const OptionSpec kOld{"--old", "DIR[,DIR]", "the program folder of each installed version to update"};
const OptionSpec kOldVersion{"--old-version", "N[,N]", "their versions, in the same order (100 to 999)"};
const OptionSpec kNew{"--new", "DIR", "the new program folder"};
const OptionSpec kNewVersion{"--new-version", "N", "the new version (100 to 999)"};
const OptionSpec kLinks{"--links", "URL[,URL]", "the mirrors' base addresses, where OUT is served"};
const OptionSpec kServers{"--servers", "HOST:PORT", "the account server players connect to"};
const OptionSpec kSwitches{"--switches", "BITS", "up to six 0/1 switches of the updater, e.g. 011110"};
const OptionSpec kMirrorOut{"--out", "DIR", "the mirror tree to make (must not exist, or be empty)"};
const OptionSpec kNews{"--news", "FILE", "a news text for players (UTF-8 or Windows-1252)"};
const OptionSpec kExpires{"--expires", "DAYS", "how many days the index stays good (30)"};
const OptionSpec kMirror{"--mirror", "DIR", "a published mirror tree"};
const OptionSpec kPackage{"--package", "FILE", "a question package written by the package command"};
const OptionSpec kOfferOut{"--out", "FILE", "the archive to write, e.g. package.zqx (and FILE.sig)"};

// The command help's text after the summary line.
constexpr std::string_view kReleaseRules = R"(
Writes into OUT everything the mirrors serve from their root:
  quibo.ufx                  the update index (version, switches, links, digests, servers,
                             each package list's SHA-256 and size, the release and expiry)
  upquiboOLD_NEW.vpx         per installed version, the package list: "name=MD5 ARCHIVEBYTES
                             SHA256 BYTES+" for each file added or changed, "name=000...0-"
                             for each one removed
  quibo/FOLDER/_NAME         per added or changed file, an archive holding it as "name"
  test.sfp                   the probe file the updater times mirrors with
  news_quibo.txt             the news text (empty without --news or a news.txt)
  keys/N.txt                 the key lists of --keys, for installations to catch up
Each file but the probe has its signed statement beside it as NAME.sig: its kind, name,
release (and for a list the version it updates from), SHA-256 and size, signed by the key of
its role in the newest key list: the index by --index-key, the lists and file archives by
--files-key, the news by --news-key. The root key signs nothing here, and is refused.

What is published:
  - every file of the new folder, compared with each installed folder ignoring case;
  - version.bin holding the new version (made when the new folder has none; a version
    file that holds another version is refused, in either folder);
  - --news FILE as news.txt, always fetched; news.txt is never deleted nor digested;
  - database/qzd.fdb when changed, without a digest (imported packages change it).
Never published nor listed, as they belong to one installation: lang.bin, secrets.cfg,
quibo.set, updater.prx, web_news.txt, release.dat, keylist.dat, offers.dat, zfmg.dat, nosound.plz,
quibo.tmp, *.log and the
folders updates/, patch/ and pacotes/.
File names must be printable ASCII without = \ # % ?, and no two may differ in case only.

Switches, on when "1" (position 1 first): 2 a file whose digest differs stops the updater
with the violated-installation message; 3 (with 2 off) it ends quietly instead; 4 the game
gets quibo.vll's digest with the server address (online play needs it); 5 every listed file
is checked, not only quibo.vll; 1 and 6 are kept but do nothing.)";

// The commands that read standard input whole; the others work on files and folders.
const std::set<std::string_view> kReadingInput = {"encrypt", "decrypt", "seal", "open", "md5hex"};
// Appended after the summary line in the lint command's own help.
constexpr std::string_view kLintRules =
    "\nA problem in one question is given with its file and line. An author who means it waives a\n"
    "check for one question with a comment on the line above it, for example\n"
    "  # lint: duplicate, fits\n"
    "(checks: distinct, answer-in-question, duplicate, fits). Per level, once it has 40\n"
    "questions, each option must hold the right answer in 18% to 32% of them, and the right\n"
    "answer may be the longest option in at most 35%. Exit status 1 when there is a problem.";

// Only release and lint have extra help text; every other command's help is its synopsis, summary
// and options.
const std::map<std::string_view, std::string_view> kDetails = {{"release", kReleaseRules},
                                                               {"lint", kLintRules}};

// The table's order is the order of the general help. Names may be two words, and Run joins "keys"
// with the next argument before looking a name up here.
const std::vector<Command> kCommands = {
    {"encrypt", "encrypt standard input; prints the Base64 text and a newline", {kKeyOption}, Encrypt},
    {"decrypt", "decrypt Base64 from standard input; writes the exact bytes", {kKeyOption}, Decrypt},
    {"seal",
     "seal standard input (length, payload, MD5; under 65536 bytes); prints the Base64 text",
     {kKeyOption},
     Seal},
    {"open", "open a sealed Base64 text from standard input; writes the exact payload", {kKeyOption}, Open},
    {"md5hex", "print the MD5 of standard input as 32 upper-case hex digits", {}, Md5Hex},
    {"bank", "check the question bank's sources, count them and lint them", {kContent}, BankSummary},
    {"lint",
     "check the bank's fairness and style: distinct answers, no answer in its question, no fact "
     "asked twice, texts that fit the screen, right answers spread over the options",
     {kContent},
     Lint},
    {"build-db",
     "build the question database from the bank, as package 1",
     {kContent, kOut, kNumber, kName, kDate, kTime},
     BuildDb},
    {"package",
     "write a question package file for chosen categories",
     {kContent, kOut, kNumber, kName, kDate, kTime, kCategories, kLocalKey},
     Package},
    {"speak",
     "read every question of the bank with the game's voice and list those it would read badly",
     {kContent},
     Speak},
    {"check", "decrypt every question of a database or package and summarise", {kFile, kLocalKey}, CheckFile},
    {"list", "as check, listing every question", {kFile, kLocalKey}, ListFile},
    {"keys init",
     "make the root key, a key for each role and key list 1",
     {kRoot, kKeysOut, kDays},
     KeysInit},
    {"keys rotate",
     "put a new key in a role's place (the root's too) in the next key list",
     {kRoot, kKeyLists, kRole, kNewKey, kDays},
     KeysRotate},
    {"keys revoke", "take a role's keys out in the next key list", {kRoot, kKeyLists, kRole}, KeysRevoke},
    {"release",
     "publish an update: the mirror tree from the installed and the new program folders",
     {kOld, kOldVersion, kNew, kNewVersion, kLinks, kServers, kSwitches, kKeyLists, kIndexKey, kFilesKey,
      kNewsKey, kMirrorOut, kNews, kExpires},
     Release},
    {"resign",
     "renew the expiry of a published mirror tree's index and sign it again",
     {kMirror, kIndexKey, kExpires},
     Resign},
    {"offer",
     "wrap a question package for one installation as a signed archive",
     {kPackage, kOfferOut, kInstallation, kKeyLists, kOffersKey},
     Offer},
};

// --- command line --------------------------------------------------------------------------

std::string Usage() {
    // The general usage line, used in the help and in errors raised before a command is known.
    return "usage: " + std::string(kProgram) + " <command> [options] [< input]";
}

std::string CommandSynopsis(const Command& command) {
    std::string line = std::string(kProgram) + " " + std::string(command.name);
    for (const auto& option : command.options)
        line += " " + std::string(option.name) + " " + std::string(option.value);
    // Commands that read standard input get "< input" at the end of their synopsis.
    return kReadingInput.count(command.name) ? line + " < input" : line;
}

void PrintHelp() {
    // The longest command name sets the column where every summary starts.
    size_t width = 0;
    for (const auto& command : kCommands)
        width = std::max(width, command.name.size());
    std::string readers;
    for (const auto& command : kCommands)
        if (kReadingInput.count(command.name))
            readers += (readers.empty() ? "" : ", ") + std::string(command.name);
    std::string help = Usage() + "\n\nCommands (" + readers + " read standard input whole):\n";
    for (const auto& command : kCommands)
        help += "  " + std::string(command.name) + std::string(width + 2 - command.name.size(), ' ') +
                std::string(command.summary) + "\n";
    help += "\nOptions:\n  --key HEX  " + std::string(kKeyOption.help) +
            "\n  -h, --help show this help, or a command's help after its name\n"
            "\nExit status: 0 done, 1 bad input or failed operation, 2 bad command line.\n";
    WriteStdout(help);
}

void PrintCommandHelp(const Command& command) {
    std::string help = "usage: " + CommandSynopsis(command) + "\n\n" + std::string(command.summary) + "\n";
    // The details text begins with a newline of its own, so it prints after one blank line.
    if (const auto details = kDetails.find(command.name); details != kDetails.end())
        help += std::string(details->second) + "\n";
    // The Options heading is left out for a command without options, such as md5hex.
    if (!command.options.empty()) help += "\nOptions:\n";
    for (const auto& option : command.options)
        help += "  " + std::string(option.name) + " " + std::string(option.value) + "  " +
                std::string(option.help) + "\n";
    WriteStdout(help);
}

// A linear search; the table is small, and a name not in it gives nullptr for the caller to
// report.
const Command* FindCommand(std::string_view name) {
    for (const auto& command : kCommands)
        if (command.name == name) return &command;
    return nullptr;
}

// "help" is a help word only as the first argument; after a command name only -h and --help are.
bool IsHelp(std::string_view arg) {
    return arg == "-h" || arg == "--help" || arg == "help";
}

// "--name value" and "--name=value" for the options the command declares; nothing else.
std::optional<Invocation> ParseArguments(const Command& command, const std::vector<std::string_view>& args) {
    Invocation call;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // -h or --help anywhere after the command shows that command's help, even after other
        // options or errors in earlier arguments would have been found.
        if (arg == "-h" || arg == "--help") return std::nullopt;
        // With no '=', find returns npos and substr keeps the whole argument as the name.
        const std::string_view name = arg.substr(0, arg.find('='));
        const OptionSpec* spec = nullptr;
        for (const auto& option : command.options)
            if (option.name == name) spec = &option;
        if (!spec)
            throw UsageError(std::string(arg.starts_with("-") ? "unknown option " : "unexpected argument ") +
                             Quoted(arg) + " for " + std::string(command.name));
        // An option may appear only once, whether given as "--x v" or "--x=v".
        if (call.Has(name)) throw UsageError(std::string(name) + " given twice");
        // A name shorter than the argument means "--x=value"; the value is everything after the
        // first '='.
        if (name.size() < arg.size()) {
            call.options.emplace(std::string(name), std::string(arg.substr(name.size() + 1)));
        } else {
            if (i + 1 >= args.size())
                throw UsageError(std::string(name) + " needs a value (" + std::string(spec->value) + ")");
            // The next argument is taken as the value whatever it looks like, so "--name --out"
            // sets the name to "--out".
            call.options.emplace(std::string(name), std::string(args[++i]));
        }
    }
    return call;
}

int Run(const std::vector<std::string_view>& args) {
    if (args.empty()) throw UsageError("no command given");
    if (IsHelp(args[0])) {
        if (args.size() > 1) {
            // "help keys init" asks for the two-word command; "help keys" alone looks up "keys"
            // and fails as unknown.
            const std::string name =
                args[1] == "keys" && args.size() > 2 ? "keys " + std::string(args[2]) : std::string(args[1]);
            if (const Command* command = FindCommand(name)) {
                PrintCommandHelp(*command);
                return 0;
            }
            throw UsageError("unknown command " + Quoted(args[1]));
        }
        PrintHelp();
        return 0;
    }
    // "keys init" and its like are two words.
    const bool twoWords = args[0] == "keys" && args.size() > 1;
    const std::string name = twoWords ? "keys " + std::string(args[1]) : std::string(args[0]);
    const Command* command = FindCommand(name);
    if (!command) throw UsageError("unknown command " + Quoted(name));
    try {
        // The arguments after the one- or two-word command name go to the parser.
        const auto call = ParseArguments(*command, {args.begin() + (twoWords ? 2 : 1), args.end()});
        if (!call) {
            PrintCommandHelp(*command);
            return 0;
        }
        // The command runs inside the try, so usage errors it raises, such as a missing --out,
        // also get its synopsis.
        return command->run(*call);
    } catch (UsageError& e) {
        // The error is rethrown unchanged but for its usage line, so main prints the command's
        // synopsis instead of the general usage.
        e.usage = "usage: " + CommandSynopsis(*command);
        throw;
    }
}

} // namespace

int main(int argc, char** argv) {
    // argv[0] is skipped; the arguments are viewed in place, not copied.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    try {
        return Run(args);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "%s: %s (%s; try '%s --help')\n", kProgram.data(), e.what(),
                     (e.usage.empty() ? Usage() : e.usage).c_str(), kProgram.data());
        return 2;
    } catch (const std::exception& e) {
        // Failure and any other standard exception, such as one from the filesystem, end with the
        // message alone and exit status 1.
        std::fprintf(stderr, "%s: %s\n", kProgram.data(), e.what());
        return 1;
    }
}
