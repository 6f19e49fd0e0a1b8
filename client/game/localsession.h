// A local game session: rounds up the prize ladder until nobody is left in the game.
#pragma once

// Plays the whole session for the players the selection screen has set up in ZfData.
void RunSession();
// The next category's question at the current level onto the question screen.
bool LoadNextQuestion();
void ShowPlayerLabels();

// Set when the player presses Esc on the prize screen: the closing music is cut short.
extern bool SkipFinalMusic;
