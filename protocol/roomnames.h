// What a room may be called and locked with, the same for the form that creates a room and
// for the server that opens it. Texts in Windows-1252, as they travel.
#pragma once

#include <cstddef>
#include <string>

constexpr size_t kMinRoomName = 5;
constexpr size_t kMaxRoomName = 20;
constexpr size_t kMinRoomPassword = 4;
constexpr size_t kMaxRoomPassword = 20;

// No control characters: what a single-line box gives.
bool NoControlCharacters(const std::string& text);

// The room name a typed one stands for: blanks at both ends removed.
std::string RoomNameOf(const std::string& typed);
// The name a typed one stands for has 5 to 20 characters and no control characters.
bool RoomNameFits(const std::string& typed);
// A room password is empty (an open room) or 4 to 20 characters without control characters;
// it is kept as typed.
bool RoomPasswordFits(const std::string& password);
