// The replies of the account server (login, registration) and of a room server's login,
// read through the message catalogue. Nothing when a body is not the message: a number
// field that is not one, a status missing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A room server as the login lists it.
struct TRoomServerEntry {
    std::string host;
    int64_t port = 0; // checked when it is used
    std::string name;
    int64_t players = 0;
};

struct TLoginReply {
    char status = 0; // kStatusOk, or the server refused
    std::string text, nick;
    int32_t playerId = 0;
    // The question package offered to the installation, 0 for none, and where it is.
    int32_t packageNumber = 0;
    std::string packageLocation;
    std::vector<TRoomServerEntry> servers;
};
std::optional<TLoginReply> ReadLoginReply(const std::string& body);

struct TRegisterReply {
    char status = 0;
    std::string text;
    int32_t playerId = 0;
};
std::optional<TRegisterReply> ReadRegisterReply(const std::string& body);

struct TRoomLoginReply {
    char status = 0;
    std::string text, nick;
    int32_t playerId = 0;
    int32_t ranking = 0;
};
std::optional<TRoomLoginReply> ReadRoomLoginReply(const std::string& body);
