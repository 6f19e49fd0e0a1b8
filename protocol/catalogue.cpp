/*
 * Holds the table of messages: each has an id, a wire code, a direction, a name, its fields and an
 * optional group of fields that repeats. BuildBody checks field counts and types and writes
 * fields, then groups, as TAB-separated text. ReadBody cuts a body back into fields and keeps
 * reading groups while text remains, filling missing fields with 0 or empty text unless strict
 * reading requires them. Spec, CodeOf and NoticeByCode look entries up in the table; a code of -1
 * means the code varies.
 */
#include "catalogue.h"

#include "text.h"

#include <stdexcept>

namespace {

using T = TFieldType;
using M = TMessageId;
constexpr auto S = TDirection::ToServer;
constexpr auto C = TDirection::ToClient;

// The fixed text "c" is checked only by strict reads; kStatus shares the name but accepts any
// marker.
const TFieldSpec kConfirm{"status", T::Marker, "c"};
const TFieldSpec kStatus{"status", T::Marker};
const TFieldSpec kPlayer{"player id", T::Packed};

} // namespace

// Built once as a function-local static. Spec returns the first entry with a matching id, so ids
// must be unique. Codes may repeat across servers (LoginRequest and RoomLoginRequest are both 1),
// which is why NoticeByCode searches only a fixed list of notices. A third brace list is the
// repeating group.
const std::vector<TMessageSpec>& Catalogue() {
    static const std::vector<TMessageSpec> table = {
        // Account server, one request and one reply under the account server's key.
        {M::LoginRequest,
         1,
         S,
         "LoginRequest",
         {{"kind", T::Marker, "A"},
          {"client token", T::Text},
          {"account digest", T::Digest},
          {"password digest", T::Digest},
          {"local key", T::Text}}},
        // Ends with the room servers: host, port, name and the players now on it.
        {M::LoginReply,
         -1,
         C,
         "LoginReply",
         {kStatus,
          {"message", T::Text},
          {"nick", T::Text},
          {"player id", T::Packed},
          {"date", T::Text},
          {"package number", T::Packed},
          {"package location", T::Text}},
         {{"host", T::Text}, {"port", T::Decimal}, {"name", T::Text}, {"players", T::Packed}}},
        {M::RegisterRequest,
         1,
         S,
         "RegisterRequest",
         {{"kind", T::Marker, "B"},
          {"client token", T::Text},
          {"login", T::Text},
          {"password", T::Text},
          {"nick", T::Text},
          {"sex", T::Text},
          {"birth date", T::Text},
          {"e-mail", T::Text},
          {"city", T::Text},
          {"state", T::Text},
          {"country", T::Text},
          {"local key", T::Text}}},
        {M::RegisterReply,
         -1,
         C,
         "RegisterReply",
         {kStatus, {"message", T::Text}, {"player id", T::Decimal}}},
        {M::InvalidReply, 253, C, "InvalidReply", {}},

        // Room server: login, then the catalogue of question packages.
        {M::RoomLoginRequest,
         1,
         S,
         "RoomLoginRequest",
         {{"client token", T::Text},
          {"account digest", T::Digest},
          {"password digest", T::Digest},
          {"local key", T::Text},
          {"package installed", T::Text},
          {"package number", T::Decimal}}},
        {M::RoomLoginReply,
         -1,
         C,
         "RoomLoginReply",
         {kStatus,
          {"message", T::Text},
          {"nick", T::Text},
          {"player id", T::Packed},
          {"ranking", T::Packed}}},
        // A count, then lines "<number>)<name>" separated by line breaks.
        {M::PackageCatalogue, -1, C, "PackageCatalogue", {{"count", T::Packed}, {"lines", T::Rest}}},
        {M::InvalidCatalogue, 202, C, "InvalidCatalogue", {}},
        {M::KeepAlive, 5, S, "KeepAlive", {{"keep", T::Marker, "K"}}},
        {M::Ping, 3, C, "Ping", {{"any", T::Rest}}},
        {M::PingAnswer, 4, S, "PingAnswer", {kConfirm}},

        // Room browser.
        {M::RoomListRequest, 20, S, "RoomListRequest", {kConfirm}},
        // Per room: name, password flag ("1"/"0"), players, limit, room id.
        {M::RoomList,
         21,
         C,
         "RoomList",
         {kConfirm},
         {{"name", T::Text},
          {"password", T::Text},
          {"players", T::Packed},
          {"limit", T::Packed},
          {"room id", T::Packed}}},
        {M::CreateRoomRequest,
         22,
         S,
         "CreateRoomRequest",
         {kConfirm, {"name", T::Text}, {"limit", T::Decimal}, {"password", T::Text}}},
        // 0x01: not created; anything else: created, the creator's PlayerInfo follows.
        {M::CreateRoomReply, 23, C, "CreateRoomReply", {{"result", T::Marker}}},
        {M::JoinRoomRequest,
         24,
         S,
         "JoinRoomRequest",
         {kConfirm, {"room id", T::Decimal}, {"password", T::Text}}},
        // 0xC7 joined; e under way, f full, g wrong password, h closed, i server error, j kicked before.
        {M::JoinRoomReply, 25, C, "JoinRoomReply", {kConfirm, {"result", T::Marker}}},
        {M::PlayerInfo,
         63,
         C,
         "PlayerInfo",
         {kConfirm,
          {"slot", T::Slot},
          kPlayer,
          {"nick", T::Text},
          {"admin", T::Packed},
          {"ready", T::Packed}}},

        // Room lobby and match, client to server.
        {M::ChatRequest, 8, S, "ChatRequest", {kConfirm, {"nick", T::Text}, {"text", T::Text}}},
        {M::KickRequest, 10, S, "KickRequest", {kConfirm, kPlayer}},
        {M::LeaveRequest, 26, S, "LeaveRequest", {kConfirm}},
        {M::ReadyRequest, 28, S, "ReadyRequest", {kConfirm}},
        {M::StartRequest, 32, S, "StartRequest", {kConfirm}},
        {M::AddPackageRequest, 54, S, "AddPackageRequest", {kConfirm, {"package number", T::Packed}}},
        {M::RemovePackageRequest, 56, S, "RemovePackageRequest", {kConfirm, {"package number", T::Packed}}},
        // e skip, f cards, g signs, h students.
        {M::LifelineRequest, 40, S, "LifelineRequest", {kConfirm, {"lifeline", T::Marker}}},
        // 1-4 the answer, 50 a stop, 99 the time ran out.
        {M::AnswerRequest, 50, S, "AnswerRequest", {kConfirm, {"choice", T::Packed}}},

        // Room lobby and match, server to client.
        {M::ServerDown, 7, C, "ServerDown", {}},
        {M::ChatLine, 9, C, "ChatLine", {{"nick", T::Text}, {"text", T::Text}}},
        {M::KickNotice, 11, C, "KickNotice", {kConfirm, kPlayer}},
        {M::ReadyNotice, 29, C, "ReadyNotice", {kConfirm, kPlayer, {"ready", T::Text}}},
        // "c": every present player is ready; "r" (kStartRefused): the owner's start request
        // refused, with the reason for him; anything else: not yet. Only a refusal carries
        // the reason.
        {M::StartState,
         31,
         C,
         "StartState",
         {kStatus, {.name = "reason", .type = T::Text, .optional = true}}},
        // Granted data by letter: e question and four answers; f card value and the answers
        // to blank; g four packed vote counts; h three student digits.
        {M::LifelineResult, 41, C, "LifelineResult", {{"lifeline", T::Marker}, kStatus}, {{"data", T::Text}}},
        {M::PlayerStopped, 43, C, "PlayerStopped", {kConfirm, kPlayer}},
        {M::RoundResults,
         47,
         C,
         "RoundResults",
         {kConfirm},
         {kPlayer, {"prize", T::Packed}, {"questions", T::Packed}}},
        {M::QuestionNotice,
         49,
         C,
         "QuestionNotice",
         {kConfirm,
          {"question", T::Text},
          {"answer 1", T::Text},
          {"answer 2", T::Text},
          {"answer 3", T::Text},
          {"answer 4", T::Text},
          {"value wrong", T::Packed},
          {"value stop", T::Packed},
          {"value right", T::Packed},
          {"new match", T::Decimal}}},
        // "c" right, anything else wrong.
        {M::AnswerResult, 51, C, "AnswerResult", {{"result", T::Marker}, kPlayer}},
        {M::PackagesAdded, 55, C, "PackagesAdded", {kConfirm}, {{"package number", T::Packed}}},
        {M::PackagesRemoved, 57, C, "PackagesRemoved", {kConfirm}, {{"package number", T::Packed}}},
        // Mode 0 left (one unused number follows), 1 left and the named player owns the room,
        // 2 the answer to one's own leave (a marker, "e" = failed).
        {M::PlayerLeft,
         61,
         C,
         "PlayerLeft",
         {kConfirm, kPlayer, {"mode", T::Packed}},
         {{"further", T::Text}}},
    };
    return table;
}

// A linear scan; an id with no table entry throws std::logic_error, so every TMessageId used needs
// a row.
const TMessageSpec& Spec(TMessageId id) {
    for (const auto& spec : Catalogue())
        if (spec.id == id) return spec;
    throw std::logic_error("a message missing from the catalogue");
}

uint8_t CodeOf(TMessageId id) {
    const int code = Spec(id).code;
    if (code >= 0) return static_cast<uint8_t>(code);
    // Replies that may take any code go with their request's code + 1; so does the
    // catalogue that follows the room login (3 would read as a ping).
    return 2;
}

const std::string& TMessage::Text(size_t i) const {
    // A static empty string, so the returned reference stays valid when the index is out of range
    // or the field holds a number.
    static const std::string none;
    const auto* text = i < fields.size() ? std::get_if<std::string>(&fields[i]) : nullptr;
    return text ? *text : none;
}

int64_t TMessage::Number(size_t i) const {
    // 0 both for a missing field and for a field holding text.
    const auto* number = i < fields.size() ? std::get_if<int64_t>(&fields[i]) : nullptr;
    return number ? *number : 0;
}

char TMessage::Marker(size_t i) const {
    const std::string& text = Text(i);
    // '\0' for a missing, numeric or empty field.
    return text.empty() ? '\0' : text[0];
}

namespace {

// The error pointer may be null. The function always returns false, so callers can write return
// Fail(...).
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// These three types are stored as int64_t; the others are stored as text.
bool IsNumber(TFieldType type) {
    return type == T::Decimal || type == T::Packed || type == T::Slot;
}

// One value as its field writes it.
bool WriteField(const TFieldSpec& spec, const TValue& value, bool last, std::string* out,
                std::string* error) {
    const std::string where = std::string("field \"") + spec.name + "\": ";
    if (IsNumber(spec.type)) {
        const auto* number = std::get_if<int64_t>(&value);
        if (!number) return Fail(error, where + "a number is expected");
        // Numbers must be non-negative, and a Slot must also be 1 to 8. Decimal is written as
        // ordinary digits; Packed and Slot go through PackNumber.
        if (*number < 0) return Fail(error, where + "negative");
        if (spec.type == T::Slot && (*number < 1 || *number > 8))
            return Fail(error, where + "a slot is 1 to 8");
        *out += spec.type == T::Decimal ? std::to_string(*number) : PackNumber(*number);
        return true;
    }
    const auto* text = std::get_if<std::string>(&value);
    if (!text) return Fail(error, where + "a text is expected");
    // TAB separates fields, so it is allowed only inside a Rest field that is the last value
    // written.
    if (spec.type != T::Rest || !last) {
        if (text->find('\t') != std::string::npos) return Fail(error, where + "a TAB inside a field");
    }
    if (spec.type == T::Digest) {
        // Exactly 32 characters from 0-9 and A-F; lower-case hex is rejected. Marker and Text
        // values are not checked further, and a marker's fixed text is not enforced when writing.
        if (text->size() != 32) return Fail(error, where + "a digest is 32 hexadecimal digits");
        for (char c : *text)
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
                return Fail(error, where + "a digest is 32 upper-case hexadecimal digits");
    }
    *out += *text;
    return true;
}

// One field cut from the front of `rest`.
bool ReadField(const TFieldSpec& spec, std::string& rest, bool strict, TValue* value, std::string* error) {
    const std::string where = std::string("field \"") + spec.name + "\": ";
    std::string token;
    if (spec.type == T::Rest) {
        // A Rest field takes everything left, TABs included, and leaves rest empty; other fields
        // take one token with TAB as separator.
        token.swap(rest);
    } else {
        token = CutToken(rest, '\t');
    }
    try {
        switch (spec.type) {
        case T::Decimal: {
            std::string digits = token;
            *value = int64_t{CutTokenInt(digits, '\0')};
            return true;
        }
        case T::Packed:
        case T::Slot: {
            const int64_t number = UnpackNumber(token);
            if (spec.type == T::Slot && (number < 1 || number > 8))
                return Fail(error, where + "slot " + std::to_string(number) + " is outside 1-8");
            *value = number;
            return true;
        }
        default:
            break;
        }
    } catch (const EConvertError& e) {
        return Fail(error, where + e.what());
    }
    // Compares the token's first character with the fixed text, only when reading strictly. An
    // empty token fails, and "cx" passes for "c".
    if (strict && spec.fixed && token.substr(0, 1) != spec.fixed)
        return Fail(error, where + "\"" + spec.fixed + "\" is expected");
    *value = std::move(token);
    return true;
}

} // namespace

std::optional<std::string> BuildBody(const TMessage& message, std::string* error) {
    const TMessageSpec& spec = Spec(message.id);
    size_t required = spec.fields.size();
    // Trailing optional fields may be left out only when no groups follow, because groups come
    // after the fields and would otherwise land in the wrong positions. StartState with only its
    // status drops required from 2 to 1.
    while (message.groups.empty() && required > 0 && spec.fields[required - 1].optional)
        --required;
    if (message.fields.size() < required || message.fields.size() > spec.fields.size()) {
        Fail(error, std::string(spec.name) + ": " + std::to_string(spec.fields.size()) + " fields, " +
                        std::to_string(message.fields.size()) + " given");
        return std::nullopt;
    }
    std::string body;
    std::vector<std::pair<const TFieldSpec*, const TValue*>> all;
    for (size_t i = 0; i < message.fields.size(); ++i)
        all.emplace_back(&spec.fields[i], &message.fields[i]);
    for (const auto& group : message.groups) {
        // Every group must match the group spec exactly; no defaults are filled when building.
        if (group.size() != spec.group.size()) {
            Fail(error, std::string(spec.name) + ": a group of " + std::to_string(spec.group.size()) +
                            " fields, " + std::to_string(group.size()) + " given");
            return std::nullopt;
        }
        for (size_t i = 0; i < group.size(); ++i)
            all.emplace_back(&spec.group[i], &group[i]);
    }
    for (size_t i = 0; i < all.size(); ++i) {
        // TABs go only between values, so a message without fields, such as InvalidReply, gives an
        // empty body.
        if (i > 0) body += '\t';
        // The last flag lets only a final Rest value contain TABs.
        if (!WriteField(*all[i].first, *all[i].second, i + 1 == all.size(), &body, error))
            return std::nullopt;
    }
    return body;
}

std::optional<TMessage> ReadBody(TMessageId id, const std::string& body, bool strict, std::string* error) {
    const TMessageSpec& spec = Spec(id);
    TMessage message{id, {}, {}};
    std::string rest = body;
    bool used = body.empty(); // nothing left: further fields are missing
    // mustBeThere decides whether a field missing after the body runs out is an error or gets a
    // default: 0 for numbers, empty text otherwise. A Rest field is still read then, as empty
    // text.
    const auto read = [&](const TFieldSpec& field, bool mustBeThere, std::vector<TValue>* into) {
        if (used && field.type != T::Rest) {
            if (mustBeThere)
                return Fail(error, std::string(spec.name) + ": field \"" + field.name + "\" is missing");
            into->push_back(IsNumber(field.type) ? TValue{int64_t{0}} : TValue{std::string()});
            return true;
        }
        // Set before reading: when no TAB remains, this field takes the last token, so every later
        // field is missing.
        used = field.type == T::Rest || rest.find('\t') == std::string::npos;
        TValue value;
        if (!ReadField(field, rest, strict, &value, error)) return false;
        into->push_back(std::move(value));
        return true;
    };
    for (const TFieldSpec& field : spec.fields)
        if (!read(field, strict && !field.optional, &message.fields)) return std::nullopt;
    // Groups repeat while the body holds more.
    while (!spec.group.empty() && !used) {
        std::vector<TValue> group;
        for (const TFieldSpec& field : spec.group)
            if (!read(field, false, &group)) return std::nullopt;
        message.groups.push_back(std::move(group));
    }
    return message;
}

std::optional<TMessageId> NoticeByCode(uint8_t code) {
    // 255 also maps to ServerDown, besides its catalogue code 7.
    if (code == 255) return TMessageId::ServerDown;
    // Only server-to-client notices are searched; reply codes such as 25 (JoinRoomReply) give
    // nullopt here.
    for (const TMessageId id :
         {M::ServerDown, M::ChatLine, M::KickNotice, M::ReadyNotice, M::StartState, M::LifelineResult,
          M::PlayerStopped, M::RoundResults, M::QuestionNotice, M::AnswerResult, M::PackagesAdded,
          M::PackagesRemoved, M::PlayerLeft, M::PlayerInfo})
        if (Spec(id).code == code) return id;
    return std::nullopt;
}
