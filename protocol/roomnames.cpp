#include "roomnames.h"

bool NoControlCharacters(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

std::string RoomNameOf(const std::string& typed) {
    // Only blanks: a control character is refused wherever it stands.
    const size_t first = typed.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return typed.substr(first, typed.find_last_not_of(' ') - first + 1);
}

bool RoomNameFits(const std::string& typed) {
    const std::string name = RoomNameOf(typed);
    return name.size() >= kMinRoomName && name.size() <= kMaxRoomName && NoControlCharacters(name);
}

bool RoomPasswordFits(const std::string& password) {
    return password.empty() || (password.size() >= kMinRoomPassword && password.size() <= kMaxRoomPassword &&
                                NoControlCharacters(password));
}
