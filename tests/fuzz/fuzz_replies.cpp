// What the account server and a room server answer a login or a registration: any body,
// read as each reply. A reply read holds what its body holds, never more.
#include "replies.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    if (const auto login = ReadLoginReply(body)) {
        if (login->status == 0 || login->servers.size() > body.size()) __builtin_trap();
        for (const TRoomServerEntry& server : login->servers)
            if (server.port < 0 || server.players < 0) __builtin_trap();
    }
    if (const auto room = ReadRoomLoginReply(body); room && room->status == 0) __builtin_trap();
    if (const auto registered = ReadRegisterReply(body); registered && registered->status == 0)
        __builtin_trap();
    return 0;
}
