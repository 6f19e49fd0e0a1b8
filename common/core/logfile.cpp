#include "logfile.h"

#include <cerrno>
#include <cstring>
#include <ctime>

std::string FormatLogLine(const std::string& text, const struct tm& when) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d - %H%M%S: ", &when);
    return stamp + text + "\r\n";
}

static std::string StampedLine(const std::string& text) {
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return FormatLogLine(text, local);
}

TLogFile::TLogFile(const std::string& fileName) {
    file_ = std::fopen(fileName.c_str(), "wb");
    if (!file_) {
        error_ = std::strerror(errno);
        return;
    }
    opened_ = true;
    WriteLine(">>> LOG FILE - OPEN!");
}

TLogFile::~TLogFile() {
    if (opened_) WriteLine("<<< LOG FILE - CLOSE!");
    if (file_) std::fclose(file_);
    opened_ = false;
}

void TLogFile::WriteLine(const std::string& text) {
    if (!opened_) return;
    const std::string line = StampedLine(text);
    // A full disk must not take the game down; the log just stops growing.
    if (std::fwrite(line.data(), 1, line.size(), file_) == line.size()) std::fflush(file_);
}

std::unique_ptr<TLogFile> Log;

void LogLine(const std::string& text) {
    if (!Log) return;
    if (Log->Opened()) return Log->WriteLine(text);
    std::string line = StampedLine(text);
    line.replace(line.size() - 2, 2, "\n");
    std::fputs(line.c_str(), stderr);
}
