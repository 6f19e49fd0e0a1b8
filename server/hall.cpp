/*
 * Keeps every player and room of one room server and routes each client request through a fixed
 * table of rules. Request finds the player that Enter registered, and Dispatch looks the code up
 * in Rules and reads the body. It then works out whether the player is in the browser, a lobby or
 * a match, and calls the handler only where the rule allows it. Rooms live in rooms_ by id and
 * players in players_ by client; a player's room and slot fields tie the two maps together. A
 * match reports back through callbacks that look its room up by id, and ending a match returns the
 * room to its lobby.
 */
#include "hall.h"

#include "catalogue.h"
#include "codepage.h"
#include "online.h"
#include "roomnames.h"
#include "serverlog.h"
#include "text.h"

#include <algorithm>

namespace {

using M = TMessageId;

// When BuildBody yields no body, the empty string is sent instead.
std::string Body(TMessageId id, std::vector<TValue> fields, std::vector<std::vector<TValue>> groups = {}) {
    return BuildBody({id, std::move(fields), std::move(groups)}).value_or("");
}

// What the owner is told when his start request is refused (UTF-8 here, Windows-1252 on the wire).
const char* RefusalText(TStartRefusal why) {
    switch (why) {
    case TStartRefusal::MatchUnderWay:
        return "Uma partida já está em andamento.";
    case TStartRefusal::TooFewPlayers:
        return "São necessários pelo menos dois jogadores na sala.";
    case TStartRefusal::NotAllReady:
        return "Nem todos os jogadores estão prontos.";
    // None has no text; Start asks for one only after checking that the refusal is not None.
    case TStartRefusal::None:
        break;
    }
    return "";
}
const char kNoFirstQuestion[] = "Os pacotes escolhidos não têm perguntas para começar.";

} // namespace

// Each match gets its own seed drawn from rng_, so the hall's seed settles the seeds of all its
// matches in order.
THall::THall(std::string name, const TQuestionPool& pool, THallOutput& output, uint32_t seed,
             THallLimits limits)
    : name_(std::move(name)), pool_(pool), output_(output), rng_(seed), limits_(limits) {}

void THall::Log(const std::string& line) const {
    ServerLog(Cp1252ToUtf8(name_ + ": " + line)); // nicks and room names travel in Windows-1252
}

// A client entered twice starts over in the browser: room and slot go back to 0 and removedFrom to
// its default.
void THall::Enter(TClient client, const TAccount& account, const std::string& address) {
    players_[client] = {account, address, 0, 0};
}

// Both an unknown client and a request Dispatch rejects end in Drop; a known request that comes in
// the wrong place returns true and is ignored.
void THall::Request(TClient client, uint8_t code, const std::string& body, TClock::time_point now) {
    const auto found = players_.find(client);
    if (found == players_.end() || !Dispatch(client, found->second, code, body, now)) {
        Log("request " + std::to_string(code) + " outside the protocol from " +
            (found == players_.end() ? std::string("a client not logged in") : found->second.account.nick));
        output_.Drop(client);
    }
}

// What each request of the room server does, and where it counts: in the room browser, in
// a lobby, in a match. A request the table does not name, or whose body does not read, ends
// the connection; one that comes where it does not count is ignored.
const std::vector<THall::TRule>& THall::Rules() {
    // Rules with no handler and readBody false (ping answer, keep-alive) accept any body and do
    // nothing beyond keeping the client.
    constexpr unsigned kAnywhere = kBrowser | kLobby | kMatch;
    static const std::vector<TRule> rules = {
        {M::PingAnswer, kAnywhere, nullptr, false, false}, // the answer to a ping, any body
        {M::KeepAlive, kAnywhere, nullptr, false, false},
        {M::RoomListRequest, kAnywhere, &THall::ListRooms},
        {M::CreateRoomRequest, kAnywhere, &THall::OnCreateRoom},
        {M::JoinRoomRequest, kAnywhere, &THall::OnJoinRoom},
        {M::ChatRequest, kLobby | kMatch, &THall::Chat},
        {M::KickRequest, kLobby | kMatch, &THall::Kick},
        {M::LeaveRequest, kAnywhere, &THall::OnLeave},
        {M::ReadyRequest, kLobby, &THall::Ready},
        {M::StartRequest, kLobby | kMatch, &THall::OnStart},
        {M::AddPackageRequest, kLobby, &THall::ChoosePackage},
        {M::RemovePackageRequest, kLobby, &THall::ChoosePackage},
        {M::LifelineRequest, kMatch, &THall::Lifeline, true, true},
        {M::AnswerRequest, kMatch, &THall::Answer, true, true},
    };
    return rules;
}

bool THall::Dispatch(TClient client, TPlayer& player, uint8_t code, const std::string& body,
                     TClock::time_point now) {
    const auto& rules = Rules();
    const auto rule =
        std::find_if(rules.begin(), rules.end(), [code](const TRule& r) { return CodeOf(r.id) == code; });
    if (rule == rules.end()) return false;
    std::optional<TMessage> request =
        rule->readBody ? ReadBody(rule->id, body, true) : TMessage{rule->id, {}, {}};
    if (!request) return false;
    TRoom* room = RoomOf(player);
    TMatch* match = room && room->match ? room->match.get() : nullptr;
    // No room means the browser, a room with a match means the match, and otherwise the lobby;
    // this is what keeps room non-null in lobby and match handlers.
    const unsigned place = !room ? kBrowser : match ? kMatch : kLobby;
    if (!(rule->places & place) || !rule->handle) return true;
    TRequestContext context{client, player, room, match, *request, now};
    (this->*rule->handle)(context);
    // Only a lifeline or an answer can end a match; anything else may have closed the room.
    if (rule->mayEndMatch && match->Over()) EndMatch(*room);
    return true;
}

void THall::ListRooms(TRequestContext& c) {
    // Rooms that wait for players first, the newest first, so that rooms held open for good
    // cannot hide the one a player just opened; as many as the list shows and a frame holds.
    std::vector<std::vector<TValue>> groups;
    // Two passes: first the rooms open to joining (no match, a free seat), then the rest. Both
    // walk from the highest id, the newest since nextRoom_ only grows, and kListedRooms caps both
    // passes together. With 250 waiting rooms, only the 200 newest appear and no full or running
    // room does.
    for (const bool waiting : {true, false})
        for (auto it = rooms_.rbegin(); it != rooms_.rend() && groups.size() < kListedRooms; ++it) {
            const auto& [id, r] = *it;
            if (waiting == (!r.match && r.seats.size() < r.limit))
                groups.push_back({r.name, FlagText(!r.password.empty()), int64_t(r.seats.size()),
                                  int64_t(r.limit), int64_t{id}});
        }
    // Each group gives name, password flag, seats taken, seat limit and id.
    output_.Send(c.client, CodeOf(M::RoomList), Body(M::RoomList, {kConfirmed}, std::move(groups)));
}

void THall::OnCreateRoom(TRequestContext& c) {
    CreateRoom(c.client, c.player, c.request.Text(1), c.request.Number(2), c.request.Text(3));
}

void THall::OnJoinRoom(TRequestContext& c) {
    JoinRoom(c.client, c.player, c.request.Number(1), c.request.Text(2));
}

void THall::Chat(TRequestContext& c) {
    // The line goes out under the sender's own nick, whatever the request says.
    const std::string text = TrimBlanks(c.request.Text(2));
    if (!text.empty() && text.size() <= kMaxChat && NoControlCharacters(text))
        ToRoom(*c.room, CodeOf(M::ChatLine), Body(M::ChatLine, {c.player.account.nick, text}));
}

void THall::Kick(TRequestContext& c) {
    // Only the owner kicks, and the target is found by account id among the players of the same
    // room, never in the owner's own slot.
    if (c.room->owner != c.player.slot) return;
    for (auto& [client, other] : players_)
        if (other.room == c.room->id && other.slot != c.player.slot &&
            other.account.id == c.request.Number(1)) {
            // The recorded id makes JoinRoom answer kRemovedBefore if he tries to come back.
            c.room->kicked.insert(other.account.id);
            Log(c.player.account.nick + " kicked " + other.account.nick + " from room " + c.room->name);
            // Set before LeaveRoom, so his client's next leave request, arriving from the browser,
            // is still confirmed.
            other.removedFrom = c.room->id;
            LeaveRoom(other, c.now, true);
            break;
        }
}

void THall::OnLeave(TRequestContext& c) {
    // A kicked player's client leaves on the kick notice: that leave has been done for him.
    const bool confirmed = c.room != nullptr || c.player.removedFrom != 0;
    c.player.removedFrom = 0;
    if (c.room) LeaveRoom(c.player, c.now, false);
    output_.Send(c.client, CodeOf(M::PlayerLeft),
                 Body(M::PlayerLeft, {kConfirmed, int64_t{c.player.account.id}, left_mode::kOwnLeave},
                      {{std::string(1, confirmed ? left_mode::kLeaveDone : left_mode::kLeaveFailed)}}));
}

void THall::Ready(TRequestContext& c) {
    TMember& me = c.room->seats[c.player.slot];
    // Each request flips the mark, and StartState then tells the owner again whether the room may
    // start.
    me.ready = !me.ready;
    ToRoom(*c.room, CodeOf(M::ReadyNotice),
           Body(M::ReadyNotice, {kConfirmed, int64_t{c.player.account.id}, FlagText(me.ready)}));
    StartState(*c.room);
}

void THall::OnStart(TRequestContext& c) {
    // Non-owners are ignored. The rule also counts in a match, so a start during one reaches
    // StartRefusal and gets MatchUnderWay.
    if (c.room->owner == c.player.slot) Start(c.client, *c.room, c.now);
}

void THall::ChoosePackage(TRequestContext& c) {
    const bool add = c.request.id == M::AddPackageRequest;
    if (c.room->owner != c.player.slot) return;
    const int64_t number = c.request.Number(1);
    auto& chosen = c.room->packages;
    const auto at = std::find(chosen.begin(), chosen.end(), number);
    // Adding is refused if the package is already chosen or the pool does not serve it, and
    // removing if it is not chosen. Adding 5 to {5} finds it, so add == true and nothing changes.
    if (add == (at != chosen.end()) || (add && !pool_.Serves(number))) return;
    if (add)
        chosen.push_back(number);
    else
        chosen.erase(at);
    const TMessageId notice = add ? M::PackagesAdded : M::PackagesRemoved;
    ToRoom(*c.room, CodeOf(notice), Body(notice, {kConfirmed}, {{number}}));
}

void THall::Lifeline(TRequestContext& c) {
    c.match->Lifeline(c.player.slot, c.request.Marker(1), c.now);
}

void THall::Answer(TRequestContext& c) {
    c.match->Answer(c.player.slot, c.request.Number(1), c.now);
}

void THall::CreateRoom(TClient client, TPlayer& player, const std::string& typedName, int64_t limit,
                       const std::string& password) {
    const std::string name = RoomNameOf(typedName);
    const bool fits = !player.room && RoomNameFits(name) && limit >= 2 && limit <= kMaxPlayers &&
                      RoomPasswordFits(password);
    // Rooms are counted by the address that opened them, and one stays counted while it is open
    // even after its opener has left. With the limit of 3, a fourth room from one address is
    // refused, and the refusal is logged only when the request was otherwise valid.
    const size_t opened =
        static_cast<size_t>(std::count_if(rooms_.begin(), rooms_.end(), [&](const auto& room) {
            return room.second.address == player.address;
        }));
    const bool tooMany = opened >= limits_.roomsPerAddress;
    if (fits && tooMany)
        Log("room refused to " + player.account.nick + ": " + std::to_string(opened) +
            " rooms already opened from the same address");
    if (!fits || tooMany) {
        output_.Send(client, CodeOf(M::CreateRoomReply), std::string(1, kCreateRefused));
        return;
    }
    // Ids are never reused, which the newest-first order of ListRooms relies on.
    TRoom& room = rooms_[nextRoom_];
    room.id = nextRoom_++;
    room.name = name;
    room.password = password;
    room.address = player.address;
    room.limit = static_cast<size_t>(limit);
    // The creator takes slot 1 and ownership.
    room.owner = 1;
    room.seats[1] = {client, player.account, false};
    player.room = room.id;
    player.slot = 1;
    player.removedFrom = 0;
    Log(player.account.nick + " opened room " + std::to_string(room.id) + " \"" + name + "\"");
    output_.Send(client, CodeOf(M::CreateRoomReply), kConfirmed);
    output_.Send(client, CodeOf(M::PlayerInfo), PlayerInfo(room, 1));
    StartState(room);
}

void THall::JoinRoom(TClient client, TPlayer& player, int64_t id, const std::string& password) {
    // Capping at INT32_MAX before the cast makes an oversized id find no room instead of wrapping;
    // 2^32+1 becomes INT32_MAX, not 1.
    const auto found = rooms_.find(static_cast<int32_t>(std::min<int64_t>(id, INT32_MAX)));
    char result = static_cast<char>(kStatusOk);
    // The order of the checks decides which result is told: a kicked player hears kRemovedBefore
    // even when the room is full or playing.
    if (player.room)
        result = join_result::kServerError;
    else if (found == rooms_.end())
        result = join_result::kClosed;
    else if (found->second.kicked.count(player.account.id))
        result = join_result::kRemovedBefore;
    else if (found->second.match)
        result = join_result::kUnderWay;
    else if (found->second.seats.size() >= found->second.limit)
        result = join_result::kFull;
    else if (password != found->second.password)
        result = join_result::kWrongPassword;
    if (result != static_cast<char>(kStatusOk)) {
        output_.Send(client, CodeOf(M::JoinRoomReply),
                     Body(M::JoinRoomReply, {kConfirmed, std::string(1, result)}));
        return;
    }
    TRoom& room = found->second;
    // The lowest free slot is taken: with seats {1,2,4} the newcomer gets 3.
    int slot = 1;
    while (room.seats.count(slot))
        ++slot;
    room.seats[slot] = {client, player.account, false};
    player.room = room.id;
    player.slot = slot;
    player.removedFrom = 0;
    // The newcomer's own info goes to everyone in the room, him included, while each other
    // member's info goes only to him, in slot order.
    for (const auto& [n, member] : room.seats) {
        const std::string info = PlayerInfo(room, n);
        if (n == slot)
            ToRoom(room, CodeOf(M::PlayerInfo), info);
        else
            output_.Send(client, CodeOf(M::PlayerInfo), info);
    }
    output_.Send(client, CodeOf(M::JoinRoomReply),
                 Body(M::JoinRoomReply, {kConfirmed, std::string(1, static_cast<char>(kStatusOk))}));
    // A newcomer learns the packages already chosen in one notice.
    if (!room.packages.empty()) {
        std::vector<std::vector<TValue>> numbers;
        for (int64_t p : room.packages)
            numbers.push_back({p});
        output_.Send(client, CodeOf(M::PackagesAdded),
                     Body(M::PackagesAdded, {kConfirmed}, std::move(numbers)));
    }
    StartState(room);
}

void THall::LeaveRoom(TPlayer& player, TClock::time_point now, bool kicked) {
    TRoom* room = RoomOf(player);
    if (!room) return;
    const int slot = player.slot;
    const int64_t id = player.account.id;
    // The notice goes out before the seat is erased, so the kicked player receives it too.
    if (kicked) ToRoom(*room, CodeOf(M::KickNotice), Body(M::KickNotice, {kConfirmed, id}));
    room->seats.erase(slot);
    player.room = 0;
    player.slot = 0;
    // The match hears of the leave after the seat is gone; if that ends it, EndMatch clears the
    // match and tells the owner the new start state.
    if (room->match) {
        room->match->Leave(slot, now);
        if (room->match->Over()) EndMatch(*room);
    }
    // The last player out closes the room. Erasing destroys *room, so nothing after this may touch
    // it.
    if (room->seats.empty()) {
        Log("room " + std::to_string(room->id) + " \"" + room->name + "\" closed");
        rooms_.erase(room->id);
        return;
    }
    // After a kick the others have already had KickNotice, and since Kick never targets the
    // owner's slot, no ownership passes here.
    if (!kicked) {
        // The owner's room passes to the first player left in it.
        int64_t mode = left_mode::kLeft, further = 0;
        if (room->owner == slot) {
            // Seats are ordered by slot, so the lowest slot left inherits: owner 1 leaving with
            // slots 3 and 5 makes 3 the owner, and further carries that player's id, else 0.
            room->owner = room->seats.begin()->first;
            mode = left_mode::kOwnerPassed;
            further = room->seats.begin()->second.account.id;
        }
        ToRoom(*room, CodeOf(M::PlayerLeft),
               Body(M::PlayerLeft, {kConfirmed, id, mode}, {{PackNumber(further)}}));
    }
    StartState(*room);
}

void THall::Leave(TClient client, TClock::time_point now) {
    const auto found = players_.find(client);
    if (found == players_.end()) return;
    // LeaveRoom runs before the erase because it works through the TPlayer stored in players_.
    LeaveRoom(found->second, now, false);
    players_.erase(found);
}

void THall::Start(TClient owner, TRoom& room, TClock::time_point now) {
    const TStartRefusal refusal =
        StartRefusal(static_cast<int>(room.seats.size()), ReadyPlayers(room), room.match != nullptr);
    if (refusal != TStartRefusal::None) return RefuseStart(owner, RefusalText(refusal));
    std::vector<int64_t> packages = room.packages;
    // A room with no chosen package plays the pool's default one.
    if (packages.empty()) packages.push_back(pool_.DefaultPackage());
    const int32_t roomId = room.id;
    room.match = std::make_unique<TMatch>(
        pool_, packages,
        [this, roomId](int slot, uint8_t code, const std::string& body) {
            // The room is looked up by id on each send. Slot 0 means the whole room, any other
            // slot one seat, and a seat that is gone gets nothing.
            TRoom& r = rooms_.at(roomId);
            if (slot == 0) return ToRoom(r, code, body);
            const auto seat = r.seats.find(slot);
            if (seat != r.seats.end()) output_.Send(seat->second.client, code, body);
        },
        // A prize is kept the moment it is final, so that a server going down in the middle
        // of the match takes nothing a player was told he won.
        [this, match = ++matches_](const std::vector<TMatchResult>& results) {
            output_.MatchOver(match, results);
        },
        static_cast<uint32_t>(rng_()));
    std::map<int, int32_t> players;
    for (const auto& [n, member] : room.seats)
        players[n] = member.account.id;
    // Start fails when the chosen packages give no first question; the match is discarded and the
    // room stays a lobby.
    if (!room.match->Start(players, now)) {
        room.match.reset();
        Log("room " + std::to_string(room.id) + ": no question to start a match with");
        return RefuseStart(owner, kNoFirstQuestion);
    }
    // Each player declares himself ready again for the next match; the clients clear their
    // marks on its first question.
    for (auto& [n, member] : room.seats)
        member.ready = false;
    Log("room " + std::to_string(room.id) + ": a match of " + std::to_string(players.size()) +
        " players began");
}

void THall::EndMatch(TRoom& room) {
    // Every prize of the match was handed over as it became final, the last ones as it ended.
    room.match.reset();
    Log("room " + std::to_string(room.id) + ": the match ended");
    StartState(room);
}

void THall::Tick(TClock::time_point now) {
    // EndMatch never erases a room, so ending matches inside this loop leaves the iteration valid.
    for (auto& [id, room] : rooms_)
        if (room.match) {
            room.match->Tick(now);
            if (room.match->Over()) EndMatch(room);
        }
}

void THall::ToRoom(const TRoom& room, uint8_t code, const std::string& body) {
    std::vector<TClient> clients;
    clients.reserve(room.seats.size());
    for (const auto& [n, member] : room.seats)
        clients.push_back(member.client);
    // One SendEach reaches every seated client, the sender included.
    output_.SendEach(clients, code, body);
}

void THall::RefuseStart(TClient owner, const std::string& reason) {
    output_.Send(owner, CodeOf(M::StartState),
                 Body(M::StartState, {std::string(1, kStartRefused), Utf8ToCp1252(reason)}));
}

void THall::StartState(TRoom& room) {
    const bool mayStart =
        RoomMayStart(static_cast<int>(room.seats.size()), ReadyPlayers(room), room.match != nullptr);
    const auto owner = room.seats.find(room.owner);
    // Only the owner hears the start state; if his slot holds no seat, nobody is told.
    if (owner != room.seats.end())
        output_.Send(owner->second.client, CodeOf(M::StartState),
                     mayStart ? std::string(1, kStartAllowed) : std::string("n"));
}

int THall::ReadyPlayers(const TRoom& room) {
    return static_cast<int>(std::count_if(room.seats.begin(), room.seats.end(),
                                          [](const auto& seat) { return seat.second.ready; }));
}

std::string THall::PlayerInfo(const TRoom& room, int slot) const {
    const TMember& member = room.seats.at(slot);
    return Body(M::PlayerInfo, {kConfirmed, int64_t{slot}, int64_t{member.account.id}, member.account.nick,
                                int64_t{room.owner == slot ? 1 : 0}, int64_t{member.ready ? 1 : 0}});
}

THall::TRoom* THall::RoomOf(const TPlayer& player) {
    const auto found = rooms_.find(player.room);
    // A room of 0 means the browser, and an id no longer in rooms_ also yields null.
    return player.room && found != rooms_.end() ? &found->second : nullptr;
}
