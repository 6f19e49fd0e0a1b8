/*
 * Keeps a name=value file in memory as its non-empty lines. OpenConfig loads the lines, reads and
 * writes work on the first line that begins with "name=", and CloseConfig writes every line back
 * sorted and then forgets them. A write between Open and Close changes only memory.
 */
#include "configfile.h"

#include "files.h"
#include "text.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

bool TConfigFile::OpenConfig(const std::string& path, bool writeBack) {
    lines_.clear();
    path_ = path;
    writeBack_ = writeBack;
    std::string text;
    // On failure the path and writeBack_ are still kept, so values written afterwards create the
    // file at CloseConfig.
    if (!std::filesystem::exists(path) || !ReadFileText(path, &text)) return false;
    for (std::string& line : SplitLines(text))
        if (!line.empty()) lines_.push_back(std::move(line));
    return true;
}

size_t TConfigFile::Find(const std::string& name) const {
    // The character right after the name must be '=': looking up "Port" does not match
    // "PortNumber=1". When a name is repeated, the first line wins.
    const auto line = std::find_if(lines_.begin(), lines_.end(), [&](const std::string& line) {
        return line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
               line[name.size()] == '=';
    });
    return static_cast<size_t>(line - lines_.begin());
}

std::string TConfigFile::ReadString(const std::string& name) const {
    const size_t line = Find(name);
    // A missing name gives an empty string, which ReadBool takes as false.
    return line == lines_.size() ? std::string() : lines_[line].substr(name.size() + 1);
}

bool TConfigFile::ReadBool(const std::string& name) const {
    const std::string value = AsciiLower(ReadString(name));
    return value == "1" || value == "true";
}

bool TConfigFile::WriteString(const std::string& name, const std::string& value) {
    // A name containing '=' could never be found again by Find.
    if (name.empty() || name.find('=') != std::string::npos) return false;
    // One line per setting: a line break in the value would make another.
    std::string line = name + "=" + value;
    line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }),
               line.end());
    const size_t found = Find(name);
    if (found == lines_.size())
        lines_.push_back(line);
    else
        lines_[found] = line;
    return true;
}

bool TConfigFile::WriteBool(const std::string& name, bool value, bool asWords) {
    return WriteString(name, asWords ? (value ? "true" : "false") : (value ? "1" : "0"));
}

bool TConfigFile::CloseConfig() {
    bool saved = true;
    if (writeBack_ && !lines_.empty()) {
        // Sorting a copy leaves the order of lines_ alone, although lines_ is cleared right
        // afterwards either way.
        std::vector<std::string> sorted = lines_;
        std::sort(sorted.begin(), sorted.end());
        saved = WriteFileAtomically(path_, JoinLines(sorted), nullptr, 0600);
    }
    lines_.clear();
    return saved;
}
