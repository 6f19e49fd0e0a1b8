// A session log: one time-stamped line per event, CR LF, flushed as written so a crash
// keeps everything logged before it. A log that could not be created writes nothing.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

class TLogFile {
  public:
    explicit TLogFile(const std::string& fileName);
    ~TLogFile();
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    void WriteLine(const std::string& text);
    bool Opened() const { return opened_; }
    // Why the file could not be created.
    const std::string& Error() const { return error_; }

  private:
    FILE* file_ = nullptr;
    bool opened_ = false;
    std::string error_;
};

// "YYYYMMDD - HHNNSS: " + text + CR LF, for the given local time.
std::string FormatLogLine(const std::string& text, const struct tm& when);

// The session log of the running program, open while its session runs.
extern std::unique_ptr<TLogFile> Log;
// Writes to Log when there is one; when its file could not be created, the line goes to
// standard error instead, so nothing the session reports is lost.
void LogLine(const std::string& text);
