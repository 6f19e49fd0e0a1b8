// What the game asks of the program around it; the shell fills these in at start-up.
#pragma once

#include <functional>
#include <string>

struct TGameHooks {
    std::function<void(int)> SetBackgroundRotation;   // the background's gradient
    std::function<void(const std::string&)> PlayFilm; // "bagout", "ENCERRA"
};

extern TGameHooks GameHooks;
