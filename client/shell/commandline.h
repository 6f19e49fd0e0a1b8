// The client's start-up parameters: the account server it was given and the hand-off
// of a question package to the updater at exit.
#pragma once

#include "installation.h"
#include "transport.h"

#include <string>
#include <vector>

// "host:port|token" into Host, Port and ClientToken (at most 32 characters). A port that
// is not a number from 0 to 65535 leaves all three empty: no online play.
void ParseClientArgument(const std::string& argument, TAES_TCP_PARAMS& params);

// The updater's command line that fetches the offered package, or nothing when no
// package is pending.
std::vector<std::string> PackageHandOffCommand(const TAES_TCP_PARAMS& params, const std::string& appPath);
