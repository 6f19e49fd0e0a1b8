// Every message between the game client and the game servers, in one table: its code, who
// sends it, its name and its fields in order. Building a body and reading one both follow
// the table, on either side of the wire.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

enum class TMessageId {
    // Account server
    LoginRequest,
    LoginReply,
    RegisterRequest,
    RegisterReply,
    InvalidReply,
    // Room server: login and room browser
    RoomLoginRequest,
    RoomLoginReply,
    PackageCatalogue,
    InvalidCatalogue,
    KeepAlive,
    Ping,
    PingAnswer,
    RoomListRequest,
    RoomList,
    CreateRoomRequest,
    CreateRoomReply,
    JoinRoomRequest,
    JoinRoomReply,
    PlayerInfo,
    // Room lobby and match requests
    ChatRequest,
    KickRequest,
    LeaveRequest,
    ReadyRequest,
    StartRequest,
    AddPackageRequest,
    RemovePackageRequest,
    LifelineRequest,
    AnswerRequest,
    // Room lobby and match notices
    ServerDown,
    ChatLine,
    KickNotice,
    ReadyNotice,
    StartState,
    LifelineResult,
    PlayerStopped,
    RoundResults,
    QuestionNotice,
    AnswerResult,
    PackagesAdded,
    PackagesRemoved,
    PlayerLeft,
};

enum class TDirection { ToServer, ToClient };

enum class TFieldType {
    Text,    // Windows-1252, no TAB
    Decimal, // ASCII digits
    Packed,  // two digits a character, code = pair + 32
    Digest,  // 32 upper-case hexadecimal digits
    Marker,  // only the first character counts
    Slot,    // packed, 1 to 8
    Rest     // the rest of the body as it is (line blocks, free data)
};

struct TFieldSpec {
    const char* name;
    TFieldType type;
    const char* fixed = nullptr; // the value the field always has ("c", "A", ...)
    // May be left out at the end of a message without groups: a later addition that older
    // peers neither send nor read.
    bool optional = false;
};

struct TMessageSpec {
    TMessageId id;
    int code; // -1: the reply takes any code but the invalid one
    TDirection direction;
    const char* name;
    std::vector<TFieldSpec> fields{}; // in order
    std::vector<TFieldSpec> group{};  // repeated to the end of the body; empty when none
};

const std::vector<TMessageSpec>& Catalogue();
const TMessageSpec& Spec(TMessageId id);
// The code a message is sent with (the catalogue's own, or the usual one for replies that
// may take any code).
uint8_t CodeOf(TMessageId id);

constexpr uint8_t kStatusOk = 0xC7; // login, registration, room login, join: success

using TValue = std::variant<std::string, int64_t>;

struct TMessage {
    TMessageId id;
    std::vector<TValue> fields;
    std::vector<std::vector<TValue>> groups;

    const std::string& Text(size_t i) const;
    int64_t Number(size_t i) const;
    // The first character of a marker field, 0 when it is empty.
    char Marker(size_t i) const;
};

// The body of a message; nothing (with the reason) when a value does not fit its field:
// a text with a TAB, a negative number, a slot outside 1-8, a digest that is not 32 hex
// digits, a missing field. Optional fields left out at the end are not written.
std::optional<std::string> BuildBody(const TMessage& message, std::string* error = nullptr);

// A body read as the given message. With `strict` every field of the table but the optional
// ones must be there and fixed fields must hold their value (what a server asks of
// requests); a missing field reads as empty or 0. A
// decimal that is not digits, a packed number with a character outside 0x20-0x83 or a slot
// outside 1-8 is an error either way.
std::optional<TMessage> ReadBody(TMessageId id, const std::string& body, bool strict,
                                 std::string* error = nullptr);

// The room lobby's and the match's notices by their code (server to client); nothing for a
// code that is not one of them.
std::optional<TMessageId> NoticeByCode(uint8_t code);

// The choices of an AnswerRequest besides the answers 1 to 4.
constexpr int64_t kChoiceStop = 50;
constexpr int64_t kChoiceTimeOut = 99;
// The letters of LifelineRequest and LifelineResult: skip, cards, signs, students, in the
// order of the rules' lifelines.
constexpr char kLifelineLetters[] = "efgh";
// The first field of a request or a notice that goes through ("c"), and of the ping's answer.
constexpr char kConfirmMarker = 'c';
inline const std::string kConfirmed(1, kConfirmMarker);
// The yes-or-no fields (a room's password, a player ready, a package installed): "1" or "0".
inline std::string FlagText(bool on) {
    return on ? "1" : "0";
}
inline bool FlagOn(const std::string& text) {
    return text == "1";
}
// The StartState status that answers a start request the server refused; its reason follows.
constexpr char kStartRefused = 'r';
// The StartState status that says the server would start the match now; any other says not yet.
constexpr char kStartAllowed = 'c';
// The CreateRoomReply that refuses a room (a name, limit or password out of the rules, or too
// many rooms from one address); "c" makes it.
constexpr char kCreateRefused = '\x01';
// The results of a JoinRoomRequest other than a seat ("c").
namespace join_result {
constexpr char kUnderWay = 'e', kFull = 'f', kWrongPassword = 'g', kClosed = 'h', kServerError = 'i',
               kRemovedBefore = 'j';
}
// The modes of PlayerLeft: a player left (one unused number follows), left and the named
// player owns the room now, or the answer to one's own leave ("c" done, "e" failed).
namespace left_mode {
constexpr int64_t kLeft = 0, kOwnerPassed = 1, kOwnLeave = 2;
constexpr char kLeaveDone = 'c', kLeaveFailed = 'e';
} // namespace left_mode
