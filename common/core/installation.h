// Who an installation is: the key that names it to the game servers and the updater.
#pragma once

#include <string>

// 32 upper-case hex digits, the same on every run of one installation: a digest of this
// machine's identity and the program folder.
std::string LocalKeyFor(const std::string& appPath);
