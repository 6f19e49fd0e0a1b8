// A local game session: rounds up the prize ladder until nobody is left in the game
// (`TLocalGame` in controller.h).
#pragma once

#include "controller.h"

// Set when the player presses Esc on the prize screen: the closing music is cut short.
extern bool SkipFinalMusic;

// Set when the player presses Esc on the prize screen: the closing music is cut short.
extern bool SkipFinalMusic;
