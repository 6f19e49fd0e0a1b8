// The player's own choices for the game, kept in the program folder.
#pragma once

#include <string>

// The player's choices kept in the program folder's "quibo.cfg", "Name = value" lines.
struct TClientOptions {
    bool spokenQuestions = false; // "SpokenQuestions = on|off"
    bool ownScreenSize = false;   // "ScreenSize = own|fit": the screens at 800 x 600, not scaled up
};
const char* const kClientOptionsFile = "quibo.cfg";
// A missing or unreadable file, or a line it does not know, leaves the defaults.
TClientOptions ReadClientOptions(const std::string& fileName);
// Written beside the file and moved over it; other lines of the file are kept.
bool WriteClientOptions(const std::string& fileName, const TClientOptions& options,
                        std::string* error = nullptr);
