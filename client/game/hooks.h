// What the game asks of the program around it; the shell fills these in at start-up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct TGameHooks {
    std::function<void(int)> SetBackgroundRotation;        // the background's gradient
    std::function<void(const std::string&)> PlayFilm;      // "bagout", "ENCERRA"
    std::function<void(uint8_t, const std::string&)> Send; // a message to the room server
    std::function<void()> LeaveRoom;                       // the lobby's back action
};

extern TGameHooks GameHooks;
