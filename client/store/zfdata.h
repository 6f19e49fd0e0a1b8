// The question data object: fetches questions of the chosen groups.
#pragma once

#include <memory>
#include <string>

class TZfData {
public:
    std::string LocalKey;
};

extern std::unique_ptr<TZfData> ZfData;
