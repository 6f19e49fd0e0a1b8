// The updater's name=value files ("updater.prx"): read, changed in memory, and written back
// sorted when closed.
#pragma once

#include <string>
#include <vector>

class TConfigFile {
  public:
    // Whether the file existed; its lines are loaded when it did. With `writeBack` the
    // lines are saved at Close.
    bool OpenConfig(const std::string& path, bool writeBack);
    std::string ReadString(const std::string& name) const;
    // "1" or, in any case, "true".
    bool ReadBool(const std::string& name) const;
    bool WriteString(const std::string& name, const std::string& value);
    bool WriteBool(const std::string& name, bool value, bool asWords);
    // Saves the sorted lines when asked to and there are any; false when they could not be
    // written. The file is readable by its owner only: it may hold a password.
    bool CloseConfig();

  private:
    // The number of the line of `name`; the number of lines when there is none.
    size_t Find(const std::string& name) const;

    std::string path_;
    bool writeBack_ = false;
    std::vector<std::string> lines_;
};
