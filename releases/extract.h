// Taking members out of a downloaded archive (ZIP): the members matching a mask go into a
// folder, which is made when missing; members there already are replaced. Nothing is ever
// written outside that folder: a member with an absolute name, a ".." part, a link or a
// device entry fails the whole extraction before anything is written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

enum class TExtractResult { Extracted = 0, NoLibrary = 1, MaskRefused = 2, Failed = 3 };

class TMGCompress {
  public:
    // Told the percentage of the matching members' bytes written so far (0 at the start,
    // 100 at the end); also the moment to keep the window painted.
    std::function<void(int)> ProgressTarget;
    // While set, the extraction stops at its next step and counts as failed.
    bool Aborted = false;
    // Why the last extraction failed, for the log.
    std::string Why;
    // What an archive may hold: a bomb (more members, or more bytes unpacked, than these)
    // fails before it fills the disk.
    int MaxMembers = 10000;
    int64_t MaxUnpacked = int64_t{2} << 30;

    TExtractResult Extract(const std::string& archive, const std::string& folder, const std::string& mask);

  private:
    bool Fail(const std::string& why);
    bool Progress(int percent);
};

// The error box's text for a failed extraction; empty for a good one.
const char* ExtractErrorText(TExtractResult result);

// The updater's way: extract, show `errorBox` with the failure's text, and delete the
// archive whatever happened, so a failed download is fetched again.
TExtractResult ExtractFromArchive(const std::string& archive, const std::string& folder,
                                  const std::string& mask, const std::function<void(int)>& progress,
                                  const std::function<void(const char*)>& errorBox);
