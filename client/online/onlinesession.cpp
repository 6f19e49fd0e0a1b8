/*
 * Drives one player's conversation with the room server through three states: outside a room, in a
 * room's lobby, and in a match. Outgoing actions build a body with BuildBody and hand it to the
 * send callback. Incoming messages go to Receive. Outside a room it routes them to ReceiveOutside,
 * which answers the one pending browser request. In a room it finds an entry in the Handlers
 * table, checks the confirm marker and the state, and then runs the matching On method. Handlers
 * update Game's slots and the session's fields before telling the current view. Ask, Expire and
 * Answered share pending_ and deadline_, and late_ lets a join or create reply that comes after
 * its time-out be undone.
 */
#include "onlinesession.h"

#include "online.h"
#include "text.h"

#include <algorithm>

namespace {

using M = TMessageId;

// A whole decimal number, or -1.
int Decimal(const std::string& text) {
    // More than nine characters is refused so that stoi cannot overflow an int. For example, "12"
    // gives 12, while "", "1a" and "-3" each give -1.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(text);
}

} // namespace

// Either callback may be empty: Send then reports failure and Log writes nothing.
TOnlineSession::TOnlineSession(TSend send, TLog log) : send_(std::move(send)), log_(std::move(log)) {}

// Which notice is expected in which state, and what must hold before its handler runs.
const std::vector<TOnlineSession::THandler>& TOnlineSession::Handlers() {
    using S = TOnlineSession;
    // Built once on first use. Receive scans it from the start, so the first entry whose id
    // matches is the one used.
    static const std::vector<THandler> table = {
        // id                  lobby  match  "c" first
        {M::ServerDown, true, true, false, &S::OnServerDown},
        {M::ChatLine, true, true, false, &S::OnChatLine},
        {M::KickNotice, true, true, true, &S::OnKicked},
        {M::ReadyNotice, true, false, true, &S::OnReady},
        {M::StartState, true, true, false, &S::OnStartState},
        {M::PlayerInfo, true, false, true, &S::OnPlayerInfo},
        {M::PackagesAdded, true, false, true, &S::OnPackagesAdded},
        {M::PackagesRemoved, true, false, true, &S::OnPackagesRemoved},
        {M::PlayerLeft, true, true, true, &S::OnPlayerLeft},
        {M::QuestionNotice, true, true, true, &S::OnQuestion},
        {M::AnswerResult, false, true, false, &S::OnAnswerResult},
        {M::PlayerStopped, false, true, true, &S::OnPlayerStopped},
        {M::LifelineResult, false, true, false, &S::OnLifelineResult},
        {M::RoundResults, false, true, true, &S::OnRoundResults},
    };
    return table;
}

void TOnlineSession::Log(const std::string& line) const {
    if (log_) log_("ONLINE: " + line);
}

bool TOnlineSession::Send(TMessageId id, std::vector<TValue> fields) {
    // The body carries the id and fields with no groups. False comes back when the body cannot be
    // built, when no send callback is set, or when the callback reports failure. The checks run in
    // that order, so nothing is sent without a body.
    const auto body = BuildBody({id, std::move(fields), {}});
    return body && send_ && send_(CodeOf(id), *body);
}

// --- the room -----------------------------------------------------------------------------

void TOnlineSession::ResetPlayers() {
    // Each slot is replaced by a default TPlayerSlot, so every field, counts included, goes back
    // to its default.
    for (TPlayerSlot& slot : Game.Slots)
        slot = TPlayerSlot{};
}

// Unlike ResetPlayers, only the three presence flags drop; ids, names, prizes and lifeline counts
// stay.
void TOnlineSession::ClearPlayers() {
    for (TPlayerSlot& slot : Game.Slots)
        slot.Active = slot.InGame = slot.Present = false;
}

void TOnlineSession::EnterRoom(const std::string& name) {
    RoomName = name;
    // Package choices and start flags belong to the previous room. StartPossible stays false until
    // a StartState in this room allows a start.
    ChosenPackages.clear();
    startPending_ = false;
    startAllowed_ = false;
    state_ = TState::Lobby;
}

// Players, rooms and chosen packages are kept; only the state and start flags change, so Receive
// routes what follows to ReceiveOutside.
void TOnlineSession::LeaveRoomState() {
    state_ = TState::Outside;
    startPending_ = false;
    startAllowed_ = false;
}

bool TOnlineSession::ApplyPlayerInfo(const TMessage& info) {
    // Field 1 is the slot number, 2 the player id, 3 the name, 4 the admin flag and 5 the ready
    // flag; callers check field 0, the status marker. A slot number out of range leaves Game
    // untouched and returns false.
    const int n = static_cast<int>(info.Number(1));
    if (!TGameSession::ValidSlot(n)) return false;
    // Any usable player info marks the game as online.
    Game.Online = true;
    TPlayerSlot& slot = Game.Players(n);
    slot.Active = slot.Present = true;
    slot.Id = static_cast<int32_t>(info.Number(2));
    // substr keeps at most the first 20 bytes, so a 25-character name keeps its first 20.
    slot.Name = info.Text(3).substr(0, 20);
    slot.Admin = info.Number(4) != 0;
    slot.Ready = info.Number(5) != 0;
    return true;
}

int TOnlineSession::SlotOf(int64_t id) const {
    // Slots are numbered from 1 to kMaxPlayers, and the first slot with a matching Id wins; 0
    // means none has it. OnKicked leaves a cleared slot with Id 0, so callers that may get id 0
    // reject it before asking.
    for (int n = 1; n <= kMaxPlayers; ++n)
        if (Game.Players(n).Id == id) return n;
    return 0;
}

int TOnlineSession::OwnSlot() const {
    // With no PlayerId yet (0) there is no own slot, rather than a match on an emptied slot whose
    // Id is 0.
    return PlayerId ? SlotOf(PlayerId) : 0;
}

bool TOnlineSession::OwnsRoom() const {
    const int own = OwnSlot();
    // An own slot of 0 short-circuits, so Players(0) is never read.
    return own && Game.Players(own).Admin;
}

int TOnlineSession::PresentPlayers() const {
    int present = 0;
    // Only Present counts here, not Active or InGame.
    for (const TPlayerSlot& slot : Game.Slots)
        present += slot.Present ? 1 : 0;
    return present;
}

bool TOnlineSession::StartPossible() const {
    // Counts players who are both present and ready. startAllowed_ is cleared on entering or
    // leaving a room and when a question arrives, so a start is offered only after a fresh
    // StartState allows it.
    int ready = 0;
    for (const TPlayerSlot& slot : Game.Slots)
        ready += slot.Present && slot.Ready ? 1 : 0;
    // The server says when it would start (StartState); what the lobby shows must agree.
    return startAllowed_ && RoomMayStart(PresentPlayers(), ready, state_ != TState::Lobby);
}

// --- the room browser ---------------------------------------------------------------------

void TOnlineSession::OfferPackages(const std::vector<std::string>& lines) {
    // The list is rebuilt from scratch and lines without a usable number are dropped. The whole
    // line is kept as the name, so "12)History" becomes number 12 named "12)History".
    ServerPackages.clear();
    for (const std::string& line : lines)
        if (const int64_t number = PackageNumber(line); number >= 0) ServerPackages.push_back({number, line});
}

int64_t TOnlineSession::PackageNumber(const std::string& line) {
    // The leading "0" makes an empty prefix parse as 0. For example, "12)Art" gives "012", which
    // is 12; ")Art" gives 0; and "x)Art" gives -1. With no ')' the whole line is tested. The
    // nine-character limit counts the added zero, so at most eight digits pass.
    const std::string digits = "0" + line.substr(0, line.find(')'));
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) return -1;
    return std::stoll(digits);
}

void TOnlineSession::Begin() {
    // Clears the room state, the pending request and the room list, but not late_ or the player
    // slots. Setting open_ again lets Ask work after ConnectionLost or ServerDown.
    LeaveRoomState();
    pending_ = TRequest::None;
    Rooms.clear();
    open_ = true;
}

bool TOnlineSession::Ask(TRequest request, TMessageId id, std::vector<TValue> fields) {
    // Only one browser request at a time, only outside a room, and only on an open connection.
    if (pending_ != TRequest::None || state_ != TState::Outside || !open_) return false;
    late_ = TRequest::None; // from now on a reply answers the new request
    // If sending fails, pending_ stays None, yet late_ has already been cleared.
    if (!Send(id, std::move(fields))) return false;
    pending_ = request;
    // Expire compares against this: a request sent at time t is given up at t plus ten seconds.
    deadline_ = std::chrono::steady_clock::now() + kAnswerTime;
    return true;
}

bool TOnlineSession::ListRooms() {
    return Ask(TRequest::Rooms, M::RoomListRequest, {kConfirmed});
}

bool TOnlineSession::JoinRoom(const TRoom& room, const std::string& password) {
    // The slots are reset only once the request is sent, so the PlayerInfo messages that come
    // before the reply fill an empty room. joining_ supplies the name that EnterRoom gets on
    // success.
    if (!Ask(TRequest::Join, M::JoinRoomRequest, {kConfirmed, room.id, password})) return false;
    joining_ = room;
    ResetPlayers();
    return true;
}

bool TOnlineSession::CreateRoom(const std::string& name, int64_t limit, const std::string& password) {
    // creating_ is the name EnterRoom receives once the owner's PlayerInfo arrives.
    if (!Ask(TRequest::Create, M::CreateRoomRequest, {kConfirmed, name, limit, password})) return false;
    creating_ = name;
    return true;
}

void TOnlineSession::Expire(std::chrono::steady_clock::time_point now) {
    // Nothing happens while no request waits or before the deadline; the caller supplies the clock
    // reading.
    if (pending_ == TRequest::None || now < deadline_) return;
    // Only a join or a create can seat the player, so only those are remembered in late_. Rooms
    // and CreatedOwner, whose reply already came, leave late_ None.
    Log("no answer in time");
    // A seat the server still gives is left at once, so both sides agree the player is out.
    late_ = pending_ == TRequest::Join || pending_ == TRequest::Create ? pending_ : TRequest::None;
    // Answered clears pending_ and reports NoAnswer to the view for the request that was waiting.
    Answered(TRequestAnswer::NoAnswer);
}

bool TOnlineSession::LeaveLateSeat(uint8_t code, const std::string& body) {
    // A late join counts as seated when a readable JoinRoomReply has the OK status as its second
    // marker. A late create counts as seated when a non-empty CreateRoomReply does not start with
    // the refusal byte.
    const bool seated = (late_ == TRequest::Join && code == CodeOf(M::JoinRoomReply) &&
                         [&] {
                             const auto reply = ReadBody(M::JoinRoomReply, body, false);
                             return reply && static_cast<uint8_t>(reply->Marker(1)) == kStatusOk;
                         }()) ||
                        (late_ == TRequest::Create && code == CodeOf(M::CreateRoomReply) && !body.empty() &&
                         body[0] != kCreateRefused);
    const bool answer = code == CodeOf(M::JoinRoomReply) || code == CodeOf(M::CreateRoomReply);
    // Any join or create reply uses up late_, whether it seated the player or not, so only the
    // first such reply is weighed.
    if (answer) late_ = TRequest::None;
    // Those replies count as handled even when they did not seat the player, so they are not
    // logged as leftovers; any other message returns false and goes on through ReceiveOutside.
    if (!seated) return answer;
    Log("seated after the time-out: leaving that room");
    // The state stays Outside: the room is only left on the server and never entered here.
    Send(M::LeaveRequest, {kConfirmed});
    return true;
}

void TOnlineSession::ConnectionLost(bool quiet) {
    // Runs once per connection; later calls do nothing until Begin opens it again.
    if (!open_) return;
    open_ = false;
    // The waiting request is dropped without Answered, so the view hears ConnectionLost instead of
    // a request answer.
    pending_ = TRequest::None;
    Log("the connection is lost");
    view_->ConnectionLost(quiet);
}

void TOnlineSession::Answered(TRequestAnswer answer, char result) {
    const TRequest request = pending_;
    // pending_ is cleared before the view is called, so a view that asks again from inside its
    // callback passes Ask's check.
    pending_ = TRequest::None;
    switch (request) {
    case TRequest::None:
        return;
    case TRequest::Rooms:
        return view_->RoomsListed(answer);
    case TRequest::Join:
        return view_->JoinAnswered(answer, result);
    case TRequest::Create:
    case TRequest::CreatedOwner:
        // CreatedOwner means the server accepted the room but its owner's PlayerInfo was unusable
        // or never came in time; the view gets true for created in that case.
        return view_->CreateAnswered(answer, request == TRequest::CreatedOwner);
    }
}

TOnlineSession::TResult TOnlineSession::ReceiveOutside(uint8_t code, const std::string& body) {
    const auto notice = NoticeByCode(code);
    if (notice == M::ServerDown) {
        // Handled even with nothing pending: the waiting request ends without a view answer and
        // the connection counts as closed.
        pending_ = TRequest::None;
        open_ = false;
        Log("the server went down");
        view_->ServerDown();
        return TResult::Handled;
    }
    // A reply that comes after its time-out, before anything else is asked.
    if (late_ != TRequest::None && pending_ == TRequest::None && LeaveLateSeat(code, body))
        return TResult::Handled;
    // The room just left may still speak (a chat line sent before the leave): not an answer.
    if (pending_ == TRequest::None || (notice && notice != M::PlayerInfo)) {
        // Reached with nothing pending, or with a notice other than PlayerInfo while a request
        // waits. Replies that are not notices, and PlayerInfo, go on to the pending request
        // instead.
        Log("message " + std::to_string(code) + " outside a room, ignored");
        return TResult::OutOfState;
    }
    // The default branch serves both Create and its second step, CreatedOwner.
    switch (pending_) {
    case TRequest::Rooms:
        AnswerRooms(code, body);
        break;
    case TRequest::Join:
        AnswerJoin(code, body);
        break;
    default:
        AnswerCreate(code, body);
        break;
    }
    return TResult::Handled;
}

void TOnlineSession::AnswerRooms(uint8_t code, const std::string& body) {
    // The old list is emptied first, so any failure leaves Rooms empty.
    Rooms.clear();
    if (code != CodeOf(M::RoomList)) return Answered(TRequestAnswer::NotAReply);
    const auto list = ReadBody(M::RoomList, body, false);
    if (!list || list->Marker(0) != kConfirmMarker) return Answered(TRequestAnswer::Unconfirmed);
    // Each group holds the name, the locked flag, the player count, the limit and the id, in the
    // order TRoom declares them.
    for (const auto& group : list->groups)
        Rooms.push_back({std::get<std::string>(group[0]), FlagOn(std::get<std::string>(group[1])),
                         std::get<int64_t>(group[2]), std::get<int64_t>(group[3]),
                         std::get<int64_t>(group[4])});
    Answered(TRequestAnswer::Done);
}

void TOnlineSession::AnswerJoin(uint8_t code, const std::string& body) {
    // The room's players come first, then the result.
    if (code == CodeOf(M::PlayerInfo)) {
        const auto info = ReadBody(M::PlayerInfo, body, false);
        // A bad player info ends the join as Unconfirmed; a good one fills its slot and leaves the
        // request waiting for the reply.
        if (!info || info->Marker(0) != kConfirmMarker || !ApplyPlayerInfo(*info))
            Answered(TRequestAnswer::Unconfirmed);
        return;
    }
    if (code != CodeOf(M::JoinRoomReply)) return Answered(TRequestAnswer::NotAReply);
    const auto reply = ReadBody(M::JoinRoomReply, body, false);
    if (!reply || reply->Marker(0) != kConfirmMarker) return Answered(TRequestAnswer::Unconfirmed);
    const char result = reply->Marker(1);
    // A refusal passes the server's result letter to the view; only the OK status enters the room.
    if (static_cast<uint8_t>(result) != kStatusOk) return Answered(TRequestAnswer::Refused, result);
    // EnterRoom runs before Answered, so the view already sees the Lobby state when it is told.
    EnterRoom(joining_.name);
    Answered(TRequestAnswer::Done, result);
}

void TOnlineSession::AnswerCreate(uint8_t code, const std::string& body) {
    // Create waits for the CreateRoomReply, then becomes CreatedOwner and waits for the owner's
    // PlayerInfo. The deadline is not renewed, so both must arrive within the one kAnswerTime.
    if (pending_ == TRequest::Create) {
        if (code != CodeOf(M::CreateRoomReply)) return Answered(TRequestAnswer::NotAReply);
        // An empty body counts as accepted; only a first byte equal to kCreateRefused refuses.
        if (!body.empty() && body[0] == kCreateRefused) return Answered(TRequestAnswer::Refused);
        pending_ = TRequest::CreatedOwner; // its owner, the player, follows
        return;
    }
    if (code != CodeOf(M::PlayerInfo)) return Answered(TRequestAnswer::NotAReply);
    const auto info = ReadBody(M::PlayerInfo, body, false);
    // The slots are reset even when the info is bad, so the new room never shows a previous room's
    // players.
    ResetPlayers();
    if (!info || info->Marker(0) != kConfirmMarker || !ApplyPlayerInfo(*info))
        return Answered(TRequestAnswer::Unconfirmed);
    EnterRoom(creating_);
    Answered(TRequestAnswer::Done);
}

// --- what arrives -------------------------------------------------------------------------

TOnlineSession::TResult TOnlineSession::Receive(uint8_t code, const std::string& body) {
    // Outside a room everything goes to ReceiveOutside; inside one, the code must be a notice that
    // the table lists.
    if (state_ == TState::Outside) return ReceiveOutside(code, body);
    const auto id = NoticeByCode(code);
    // A code that is not a notice leaves id empty, matches no entry, and is reported as Unknown.
    const auto handler = std::find_if(Handlers().begin(), Handlers().end(),
                                      [&](const THandler& h) { return id && h.id == *id; });
    if (handler == Handlers().end()) {
        view_->UnknownMessage();
        return TResult::Unknown;
    }
    const auto message = ReadBody(*id, body, false);
    // An unreadable body runs no handler and the view is not told.
    if (!message) return TResult::Unreadable;
    // The confirm check comes before the state check, so an unconfirmed notice that is also out of
    // turn counts as a protocol error rather than being ignored.
    if (handler->confirmed && message->Marker(0) != kConfirmMarker) {
        view_->ProtocolError(false);
        return TResult::Handled;
    }
    if (!(state_ == TState::Lobby ? handler->lobby : handler->match)) {
        Log(std::string("a ") + Spec(*id).name + " out of turn, ignored");
        return TResult::OutOfState;
    }
    // Handlers set unreadable_ when content fails their own checks. It is reset before each
    // message so one failure does not carry over.
    unreadable_ = false;
    (this->*handler->handle)(*message);
    return unreadable_ ? TResult::Unreadable : TResult::Handled;
}

void TOnlineSession::OnServerDown(const TMessage&) {
    open_ = false; // the connection's end that follows is no news
    Log("the server went down");
    view_->ServerDown();
}

void TOnlineSession::OnChatLine(const TMessage& m) {
    Log("a chat line from " + m.Text(0));
    // Field 0 is the sender and field 1 the text, shown as "sender> text".
    view_->ChatLine(m.Text(0) + "> " + m.Text(1));
}

void TOnlineSession::OnKicked(const TMessage& m) {
    const int64_t id = m.Number(1);
    // For the player's own removal the session asks to leave but keeps its state; only
    // OnPlayerLeft's own-leave case moves it Outside.
    if (id == PlayerId) {
        Send(M::LeaveRequest, {kConfirmed});
        return view_->Removed();
    }
    const int n = SlotOf(id);
    // An id held by no slot changes nothing and the view is not told.
    if (!n) return;
    TPlayerSlot& slot = Game.Players(n);
    Log(slot.Name + " was removed from the room");
    view_->ChatLine("Servidor> \"" + slot.Name + "\" foi expulso da sala!");
    // The slot is cleared field by field rather than reset, so its ready, admin and lifeline
    // values remain.
    slot.InGame = slot.Active = slot.Present = false;
    slot.Prize = slot.Id = 0;
    slot.Name.clear();
    view_->PlayersChanged();
}

void TOnlineSession::OnReady(const TMessage& m) {
    // An unknown id only skips the update; the view is told either way.
    if (const int n = SlotOf(m.Number(1))) {
        const bool ready = FlagOn(m.Text(2));
        Game.Players(n).Ready = ready;
        Log(Game.Players(n).Name + (ready ? " is ready" : " is not ready"));
    }
    view_->PlayersChanged();
    view_->ReadyNoticed();
}

void TOnlineSession::OnStartState(const TMessage& m) {
    const char status = m.Marker(0);
    // A missing marker is a protocol error and leaves startAllowed_ unchanged.
    if (status == '\0') return view_->ProtocolError(false);
    // Any status other than kStartAllowed disallows a start; a refusal also ends the pending
    // start.
    startAllowed_ = status == kStartAllowed;
    // A refusal reaches the view only through StartRefused, without PlayersChanged.
    if (status == kStartRefused) {
        startPending_ = false;
        Log("the start was refused: " + m.Text(1));
        return view_->StartRefused(m.Text(1));
    }
    view_->PlayersChanged();
}

void TOnlineSession::OnPlayerInfo(const TMessage& m) {
    if (!ApplyPlayerInfo(m)) {
        // A bad slot number makes Receive return Unreadable, and the view is not told.
        unreadable_ = true;
        return;
    }
    Log(Game.Players(static_cast<int>(m.Number(1))).Name + " is in the room");
    view_->PlayersChanged();
}

void TOnlineSession::OnPackagesAdded(const TMessage& m) {
    // Each group's first value is a package number. It is added only when the server offers it and
    // it is not already chosen, so repeated and unknown numbers are dropped.
    for (const auto& group : m.groups) {
        const int64_t number = std::get<int64_t>(group[0]);
        const bool offered = std::any_of(ServerPackages.begin(), ServerPackages.end(),
                                         [&](const TPackage& p) { return p.number == number; });
        if (offered &&
            std::find(ChosenPackages.begin(), ChosenPackages.end(), number) == ChosenPackages.end())
            ChosenPackages.push_back(number);
    }
    view_->PackagesChanged();
}

void TOnlineSession::OnPackagesRemoved(const TMessage& m) {
    for (const auto& group : m.groups)
        std::erase(ChosenPackages, std::get<int64_t>(group[0]));
    view_->PackagesChanged();
}

void TOnlineSession::OnPlayerLeft(const TMessage& m) {
    const int64_t id = m.Number(1);
    const int64_t mode = m.Number(2);
    // The optional first group carries one string: the failure letter for the player's own leave,
    // or the packed id of the new owner.
    const std::string further = m.groups.empty() ? std::string() : std::get<std::string>(m.groups[0][0]);
    if (mode == left_mode::kOwnLeave) {
        LeaveRoomState();
        return view_->LeftRoom(!further.empty() && further[0] == left_mode::kLeaveFailed);
    }
    // Any other mode changes no slot but still tells the view.
    if (mode == left_mode::kLeft || mode == left_mode::kOwnerPassed) {
        int64_t owner = 0;
        try {
            // An unreadable packed number stops the handler before any slot changes, and Receive
            // returns Unreadable.
            owner = UnpackNumber(further);
        } catch (const EConvertError&) {
            unreadable_ = true;
            return;
        }
        for (int n = 1; n <= kMaxPlayers; ++n) {
            TPlayerSlot& slot = Game.Players(n);
            if (slot.Id == id) {
                slot.Active = slot.Present = slot.Admin = false;
                Log(slot.Name + " left the room");
                view_->ChatLine("Servidor> \"" + slot.Name + "\" saiu da sala!");
            }
            // On kOwnerPassed the slot holding the new owner's id becomes admin in the same pass.
            // With kLeft the owner value is read but not used.
            if (mode == left_mode::kOwnerPassed && slot.Id == owner) {
                slot.Admin = true;
                Log(slot.Name + " owns the room");
            }
        }
    }
    view_->PlayersChanged();
}

// --- the match ----------------------------------------------------------------------------

void TOnlineSession::OnQuestion(const TMessage& m) {
    // Field 1 is the question, fields 2 to 5 the answers, and fields 6 to 8 the values for a wrong
    // answer, a stop and a right answer. Field 9 is 1 on a match's first question.
    Question = m.Text(1);
    for (size_t i = 0; i < 4; ++i)
        Answers[i] = m.Text(2 + i);
    Game.ValueWrong = static_cast<int32_t>(m.Number(6));
    Game.ValueStop = static_cast<int32_t>(m.Number(7));
    Game.ValueRight = static_cast<int32_t>(m.Number(8));
    const bool newMatch = m.Number(9) == 1;
    Log("a question worth " + std::to_string(Game.ValueRight) + (newMatch ? ", a new match" : ""));
    int active = 0;
    for (int n = 1; n <= kMaxPlayers; ++n) {
        TPlayerSlot& slot = Game.Players(n);
        // A new match restarts every slot's counts and puts each present player in the game; later
        // questions only recount.
        if (newMatch) {
            if (slot.Present) slot.InGame = true;
            slot.Ready = false;
            slot.Prize = 0;
            slot.Questions = 0;
            slot.Skips = kSkips;
            slot.Students = slot.Signs = slot.Cards = 1;
            slot.LifelineFree = true;
        }
        // Active players are counted and the player's own slot becomes the current one. If
        // PlayerId is in no active slot, CurrentPlayer keeps its old value.
        if (!slot.Active) continue;
        ++active;
        if (slot.Id == PlayerId) Game.CurrentPlayer = static_cast<uint8_t>(n);
    }
    Game.PlayerCount = static_cast<uint8_t>(active);
    // A question means the match is on, so any pending start is over and another StartState is
    // needed after the match.
    startPending_ = false;
    startAllowed_ = false;
    state_ = TState::Match;
    view_->Question(newMatch);
}

void TOnlineSession::OnAnswerResult(const TMessage& m) {
    // This notice is not under the confirm rule because its first marker is the verdict itself:
    // the confirm marker means right.
    const bool right = m.Marker(0) == kConfirmMarker;
    const int64_t id = m.Number(1);
    if (id == 0) return view_->ProtocolError(false);
    const int n = SlotOf(id);
    if (!n) return;
    TPlayerSlot& slot = Game.Players(n);
    Log(slot.Name + (right ? " answered right" : " answered wrong"));
    // The view's third argument is true only when ApplyAnswer returned true and the slot is the
    // player's own.
    const bool judged = Game.ApplyAnswer(n, right);
    slot.InGame = right;
    // A wrong answer takes the player out of the game and zeroes all four lifeline counts.
    if (!right) slot.Students = slot.Signs = slot.Cards = slot.Skips = 0;
    view_->Verdict(n, right, judged && slot.Id == PlayerId);
}

void TOnlineSession::OnPlayerStopped(const TMessage& m) {
    const int64_t id = m.Number(1);
    if (id == 0) return view_->ProtocolError(false);
    const int n = SlotOf(id);
    if (!n) return;
    Log(Game.Players(n).Name + " stopped");
    // Out of the game with the stop's value.
    const bool judged = Game.ApplyStop(n);
    // As with answers, the third argument is true only when ApplyStop returned true for the
    // player's own slot.
    view_->Stopped(n, judged && Game.Players(n).Id == PlayerId);
}

void TOnlineSession::OnLifelineResult(const TMessage& m) {
    const char letter = m.Marker(0);
    const bool granted = m.Marker(1) == kConfirmMarker;
    // The marker's position in kLifelineLetters is the lifeline's kind; a missing marker, or a
    // letter not in it, gives npos.
    const size_t kind = letter ? std::string(kLifelineLetters).find(letter) : std::string::npos;
    Log("lifeline \"" + std::string(letter ? 1 : 0, letter) + (granted ? "\" granted" : "\" refused"));
    TPlayerSlot& slot = Game.Current();
    // LifelineFree is restored before the kind is checked, so even an unknown letter lets the
    // player ask again.
    slot.LifelineFree = true;
    if (kind == std::string::npos) return view_->ProtocolError(true);
    std::vector<std::string> data;
    for (const auto& group : m.groups)
        data.push_back(std::get<std::string>(group[0]));
    // Padded to at least five strings so that indexes 0 to 4 can be read: two groups become those
    // two strings plus three empty ones.
    data.resize(std::max<size_t>(data.size(), 5));
    switch (static_cast<TLifeline>(kind)) {
    case TLifeline::Skip:
        if (granted) {
            Question = data[0];
            for (size_t i = 0; i < 4; ++i)
                Answers[i] = data[1 + i];
        } else {
            // A refusal zeroes that lifeline's count for the current player; the same holds for
            // the other three kinds below.
            slot.Skips = 0;
        }
        return view_->SkipAnswered(granted);
    case TLifeline::Cards: {
        if (!granted) {
            slot.Cards = 0;
            return view_->CardsAnswered(false, 0, {});
        }
        // Field 0 is the card value, and the blanked answers follow, each kept only when it is 1
        // to 4. For example, "2", "1", "3" gives value 2 and blanked {1, 3}. The loop stops at the
        // real group count and does not run when the value is 0 or below.
        const int value = Decimal(data[0]);
        std::vector<int> blanked;
        for (size_t i = 1; value > 0 && i < m.groups.size(); ++i)
            if (const int n = Decimal(data[i]); n >= 1 && n <= 4) blanked.push_back(n);
        // A value that is not a whole number makes the message unreadable; 0 passes with no
        // answers blanked.
        if (value < 0) {
            unreadable_ = true;
            return;
        }
        return view_->CardsAnswered(true, value, blanked);
    }
    case TLifeline::Signs: {
        std::array<int, 4> votes{};
        if (!granted) {
            slot.Signs = 0;
            return view_->SignsAnswered(false, votes);
        }
        try {
            // There are four packed numbers, one vote count per answer. Any failed conversion
            // makes the whole message unreadable and the view is not told.
            for (size_t i = 0; i < 4; ++i)
                votes[i] = static_cast<int>(UnpackNumber(data[i]));
        } catch (const EConvertError&) {
            unreadable_ = true;
            return;
        }
        return view_->SignsAnswered(true, votes);
    }
    case TLifeline::Students: {
        if (!granted) {
            slot.Students = 0;
            return view_->StudentsAnswered(false, "");
        }
        std::string answers;
        // Takes the first character of each of the first three strings; a padded empty string adds
        // nothing, so "A", "C" gives "AC".
        for (size_t i = 0; i < 3; ++i)
            answers += data[i].substr(0, 1);
        return view_->StudentsAnswered(true, answers);
    }
    }
}

void TOnlineSession::OnRoundResults(const TMessage& m) {
    Log("the match ended");
    // Each group holds an id, a prize and a question count; ids held by no slot are skipped.
    for (const auto& triple : m.groups) {
        const int n = SlotOf(std::get<int64_t>(triple[0]));
        if (!n) continue;
        TPlayerSlot& slot = Game.Players(n);
        slot.Prize = static_cast<int32_t>(std::get<int64_t>(triple[1]));
        slot.Questions = static_cast<uint16_t>(std::get<int64_t>(triple[2]));
        Log("result of " + slot.Name + ": " + std::to_string(slot.Prize) + " in " +
            std::to_string(slot.Questions) + " questions");
    }
    // The session goes back to the lobby whatever arrived; the view learns whether any results
    // came.
    state_ = TState::Lobby;
    view_->MatchOver(!m.groups.empty());
}

// --- what the player does -----------------------------------------------------------------

bool TOnlineSession::SendChat(const std::string& text) {
    // The player's nick is sent along with the text.
    return Send(M::ChatRequest, {kConfirmed, Nick, text});
}

bool TOnlineSession::ToggleReady() {
    return Send(M::ReadyRequest, {kConfirmed});
}

bool TOnlineSession::Start() {
    // A second start is refused locally while one waits. startPending_ clears on a StartState
    // refusal, on a question, or on leaving the room.
    if (startPending_ || !Send(M::StartRequest, {kConfirmed})) return false;
    startPending_ = true;
    return true;
}

bool TOnlineSession::Kick(int64_t id) {
    // Zero and the player's own id are refused without sending anything.
    return id != 0 && id != PlayerId && Send(M::KickRequest, {kConfirmed, id});
}

bool TOnlineSession::Leave() {
    return Send(M::LeaveRequest, {kConfirmed});
}

bool TOnlineSession::AddPackage(int64_t number) {
    return Send(M::AddPackageRequest, {kConfirmed, number});
}

bool TOnlineSession::RemovePackage(int64_t number) {
    return Send(M::RemovePackageRequest, {kConfirmed, number});
}

bool TOnlineSession::Answer(int choice) {
    // Answer, Stop and TimeOut all send AnswerRequest; a stop and a time-out are special choice
    // values.
    return Send(M::AnswerRequest, {kConfirmed, int64_t{choice}});
}

bool TOnlineSession::Stop() {
    return Send(M::AnswerRequest, {kConfirmed, kChoiceStop});
}

bool TOnlineSession::TimeOut() {
    return Send(M::AnswerRequest, {kConfirmed, kChoiceTimeOut});
}

bool TOnlineSession::AskLifeline(TLifeline kind) {
    TPlayerSlot& slot = Game.Current();
    // Only one lifeline request at a time: LifelineFree is cleared only once the request is sent,
    // and OnLifelineResult sets it again.
    if (!slot.LifelineFree) return false;
    // The kind's enum value indexes kLifelineLetters, the reverse of the lookup in
    // OnLifelineResult.
    const char letter = kLifelineLetters[static_cast<size_t>(kind)];
    if (!Send(M::LifelineRequest, {kConfirmed, std::string(1, letter)})) return false;
    slot.LifelineFree = false;
    return true;
}
