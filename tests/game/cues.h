// The cues a recorder heard, by their names without the variant number ("certa02" is
// "certa"), as the tests expect them.
#pragma once

#include <regex>
#include <string>
#include <vector>

inline std::vector<std::string> CueNames(const std::vector<std::string>& heard) {
    static const std::regex variant("0[1-9]$");
    std::vector<std::string> names;
    for (const auto& name : heard)
        names.push_back(std::regex_replace(name, variant, ""));
    return names;
}
