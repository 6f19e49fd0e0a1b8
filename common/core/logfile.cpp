#include "logfile.h"

#include <ctime>

std::string FormatLogLine(const std::string& text, const struct tm& when) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d - %H%M%S: ", &when);
    return stamp + text + "\r\n";
}

TLogFile::TLogFile(const std::string& fileName) {
    file_ = std::fopen(fileName.c_str(), "wb");
    if (!file_) return;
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
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    const std::string line = FormatLogLine(text, local);
    // A full disk must not take the game down; the log just stops growing.
    if (std::fwrite(line.data(), 1, line.size(), file_) == line.size()) std::fflush(file_);
}

std::unique_ptr<TLogFile> Log;

void LogLine(const std::string& text) {
    if (Log) Log->WriteLine(text);
}
