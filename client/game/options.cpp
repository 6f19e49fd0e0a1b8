/*
 * Reads and writes the player's option file as "Name = value" lines. Reading takes each known name
 * with an accepted value, and a later line overrides an earlier one. Writing copies every line
 * except SpokenQuestions into a ".new" file, appends the current choice and renames that file over
 * the original.
 */
#include "options.h"

#include <filesystem>
#include <fstream>

namespace {

// Strips spaces, tabs and carriage returns at both ends, so a file with CRLF endings still
// matches: " on\r" gives "on", and an all-blank string gives an empty one.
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
        // Blank lines, '#' comments and lines without '=' are skipped.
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
        // A line without '=' makes find return npos, so the whole line is compared; ScreenSize,
        // comments and unknown lines are kept as they are.
        for (std::string line; std::getline(in, line);)
            if (Trimmed(line.substr(0, line.find('='))) != "SpokenQuestions") kept += line + "\n";
    }
    const std::string part = fileName + ".new";
    {
        std::ofstream out(part, std::ios::trunc);
        out << kept << "SpokenQuestions = " << (options.spokenQuestions ? "on" : "off") << "\n";
        out.flush();
        // Checking after the flush catches both a failed open and a failed write.
        if (!out) {
            if (error) *error = "cannot write " + part;
            return false;
        }
    }
    std::error_code ec;
    // On failure the ".new" file is left in place and the original is untouched.
    std::filesystem::rename(part, fileName, ec);
    if (ec && error) *error = "cannot replace " + fileName + ": " + ec.message();
    return !ec;
}
