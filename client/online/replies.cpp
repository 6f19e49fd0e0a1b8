/*
 * Reads the account server's login and registration replies and a room server's login reply into
 * plain structures. Each one goes through ReadBody with the catalogue spec of its message id. A
 * body that ReadBody rejects, or whose first marker is zero, gives nullopt. Numbers reach the
 * int32 fields through Int32. The login reply also turns each repeated group into a room server
 * entry.
 */
#include "replies.h"

#include "catalogue.h"
#include "text.h"

#include <algorithm>

namespace {

// Clamps from above only: 3000000000 becomes 2147483647.
int32_t Int32(int64_t number) {
    return static_cast<int32_t>(std::min<int64_t>(number, INT32_MAX));
}

} // namespace

std::optional<TLoginReply> ReadLoginReply(const std::string& body) {
    // Blanks after the reply's own fields are no room server.
    std::string trimmed = body;
    // Counts tabs up to the spec's field count, so at ends just past the tab closing the last
    // field; if only blanks follow that tab, the tab and the blanks are cut so ReadBody sees no
    // empty server group.
    size_t at = 0;
    for (size_t tabs = 0; at < body.size() && tabs < Spec(TMessageId::LoginReply).fields.size(); ++at)
        if (body[at] == '\t') ++tabs;
    if (at > 0 && at <= body.size() && body[at - 1] == '\t' && TrimBlanks(body.substr(at)).empty())
        trimmed.erase(at - 1);
    const auto message = ReadBody(TMessageId::LoginReply, trimmed, false);
    // A zero status marker is treated like a body that could not be read.
    if (!message || !message->Marker(0)) return std::nullopt;
    TLoginReply reply;
    reply.status = message->Marker(0);
    reply.text = message->Text(1);
    reply.nick = message->Text(2);
    reply.playerId = Int32(message->Number(3));
    reply.packageNumber = Int32(message->Number(5));
    reply.packageLocation = message->Text(6);
    for (const auto& group : message->groups) {
        // Each group is read as a message of its own, so Text and Number count from the group's
        // first field.
        const TMessage server{TMessageId::LoginReply, group, {}};
        reply.servers.push_back({server.Text(0), server.Number(1), server.Text(2), server.Number(3)});
    }
    return reply;
}

std::optional<TRegisterReply> ReadRegisterReply(const std::string& body) {
    const auto message = ReadBody(TMessageId::RegisterReply, body, false);
    if (!message || !message->Marker(0)) return std::nullopt;
    return TRegisterReply{message->Marker(0), message->Text(1), Int32(message->Number(2))};
}

std::optional<TRoomLoginReply> ReadRoomLoginReply(const std::string& body) {
    const auto message = ReadBody(TMessageId::RoomLoginReply, body, false);
    if (!message || !message->Marker(0)) return std::nullopt;
    return TRoomLoginReply{message->Marker(0), message->Text(1), message->Text(2), Int32(message->Number(3)),
                           Int32(message->Number(4))};
}
