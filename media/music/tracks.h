// The pieces of the game's music, by the base name the game plays them under.
#pragma once

#include <string>
#include <vector>

#include "score.h"

namespace music {

std::vector<std::string> trackNames();
Song compose(const std::string& name);

} // namespace music
