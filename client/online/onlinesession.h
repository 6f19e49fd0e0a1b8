// The room-server conversation of one player from his room login on: the rooms he browses,
// the one he joins or opens, who sits in it, who is ready and who owns it, the chosen
// packages, the chat, and the match the server referees. Every message is read and built
// through the catalogue and handled by one table keyed by message and state; the screens
// only show what it reports and call its actions. No widgets: it is tested without a screen.
#pragma once

#include "catalogue.h"
#include "gamesession.h"
#include "matchview.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How a request of the room browser ended.
enum class TRequestAnswer {
    Done,        // the rooms listed, the room entered or opened
    Refused,     // the server said no (its reason goes with it)
    NotAReply,   // another message came in its place
    Unconfirmed, // the reply or the players it brought cannot be used
    NoAnswer     // nothing came in time
};

// What the screens are told: the room's lobby here, the match as every game reports it.
// Every call comes from `TOnlineSession::Receive`, on the thread that calls it (the UI
// thread).
class TOnlineView : public TMatchView {
  public:
    virtual ~TOnlineView() = default;
    // The room browser's requests answered. A join refused carries the server's result
    // letter; `created` tells a room opened whose owner never arrived from one not opened.
    virtual void RoomsListed(TRequestAnswer /*answer*/) {}
    virtual void JoinAnswered(TRequestAnswer /*answer*/, char /*result*/) {}
    virtual void CreateAnswered(TRequestAnswer /*answer*/, bool /*created*/) {}
    // The connection failed or could not go on; `quiet` when the player has been told.
    virtual void ConnectionLost(bool /*quiet*/) {}

    // Somebody came, left, got ready or the room changed hands.
    virtual void PlayersChanged() {}
    // A player's ready mark changed (ReadyNotice): the player may mark again.
    virtual void ReadyNoticed() {}
    virtual void ChatLine(const std::string& /*line*/) {}
    virtual void PackagesChanged() {}
    // The answer to the player's own start request: the server would not start the match.
    virtual void StartRefused(const std::string& /*reason*/) {}
    // The owner removed the player; his leave has been asked for.
    virtual void Removed() {}
    // The player is out of the room: his own leave was confirmed, or (`failed`) refused.
    virtual void LeftRoom(bool /*failed*/) {}
    virtual void ServerDown() {}
    // The server broke the conversation ("is it an official server?"); `quiet` when the
    // player is not told.
    virtual void ProtocolError(bool /*quiet*/) {}
    // A code the lobby does not know.
    virtual void UnknownMessage() {}
};

class TOnlineSession {
  public:
    enum class TState {
        Outside, // not in a room: the room browser
        Lobby,   // in a room, no match
        Match    // a match under way
    };
    enum class TResult {
        Handled,
        OutOfState, // a notice the state does not expect (a leftover): ignored
        Unreadable, // its content cannot be read: the conversation cannot go on
        Unknown     // not a message of the lobby
    };
    using TSend = std::function<bool(uint8_t code, const std::string& body)>;
    using TLog = std::function<void(const std::string& line)>;

    explicit TOnlineSession(TSend send, TLog log = nullptr);

    // The room's eight player slots and the match's values, the online game the question
    // screen shows.
    TGameSession Game;

    // Who is told from now on; the one it replaces is returned (nullptr for nobody).
    TOnlineView* SetView(TOnlineView* view) {
        TOnlineView* before = view_ == &silent_ ? nullptr : view_;
        view_ = view ? view : &silent_;
        return before;
    }
    // Where the messages go; the one it replaces is returned.
    TSend SetSend(TSend send) {
        std::swap(send, send_);
        return send;
    }
    TState State() const { return state_; }

    // The player's own identity, from the room login.
    int32_t PlayerId = 0;
    std::string Nick;
    std::string RoomName;
    // The packages the room server offers (number and name) and those chosen for the room.
    struct TPackage {
        int64_t number = 0;
        std::string name;
    };
    std::vector<TPackage> ServerPackages;
    // The offered packages from the catalogue's lines ("<number>)<name>").
    void OfferPackages(const std::vector<std::string>& lines);
    // The number before a package line's ")"; -1 when it is not one.
    static int64_t PackageNumber(const std::string& line);
    std::vector<int64_t> ChosenPackages;
    // The question on the screen.
    std::string Question;
    std::array<std::string, 4> Answers;

    // --- the room browser ---
    struct TRoom {
        std::string name;
        bool locked = false;
        int64_t players = 0, limit = 0, id = 0;
    };
    // The rooms of the last list.
    std::vector<TRoom> Rooms;
    enum class TRequest { None, Rooms, Join, Create, CreatedOwner };
    // The request waiting for its reply.
    TRequest Pending() const { return pending_; }
    // How long a request waits for its reply.
    static constexpr std::chrono::seconds kAnswerTime{10};
    // A fresh conversation on a new connection: outside any room, nothing asked.
    void Begin();
    // False once the connection failed or could not go on.
    bool Open() const { return open_; }
    // The requests; false when one is waiting already or it could not be sent.
    bool ListRooms();
    bool JoinRoom(const TRoom& room, const std::string& password);
    bool CreateRoom(const std::string& name, int64_t limit, const std::string& password);
    // A request still unanswered at `now` is given up.
    void Expire(std::chrono::steady_clock::time_point now);
    // The connection failed (`quiet`: the player has been told why).
    void ConnectionLost(bool quiet);

    // Every slot emptied for a room: nobody in it, lifelines back to their counts.
    void ResetPlayers();
    // Nobody present any more (the room browser is shown again).
    void ClearPlayers();
    // A room entered: nothing chosen yet; the slots are as the room's PlayerInfo left them.
    void EnterRoom(const std::string& name);
    // Out of the room again (the browser reads from here on).
    void LeaveRoomState();
    // One player of the room (the body of a PlayerInfo after its status marker); false
    // when it is not one.
    bool ApplyPlayerInfo(const TMessage& info);

    // One message of the room server.
    TResult Receive(uint8_t code, const std::string& body);

    // The player's own slot, 0 when he has none.
    int OwnSlot() const;
    bool OwnsRoom() const;
    int SlotOf(int64_t id) const;
    int PresentPlayers() const;
    // Whether the server would start a match now: the owner may offer it.
    bool StartPossible() const;
    bool StartPending() const { return startPending_; }

    // What the player does; false when it could not be sent or is not his to do now.
    bool SendChat(const std::string& text);
    bool ToggleReady();
    bool Start();
    bool Kick(int64_t id);
    bool Leave();
    bool AddPackage(int64_t number);
    bool RemovePackage(int64_t number);
    bool Answer(int choice);
    bool Stop();
    bool TimeOut();
    bool AskLifeline(TLifeline kind);

  private:
    struct THandler {
        TMessageId id;
        bool lobby, match; // the states it is expected in
        bool confirmed;    // the first field must be "c"
        void (TOnlineSession::*handle)(const TMessage&);
    };
    static const std::vector<THandler>& Handlers();

    bool Send(TMessageId id, std::vector<TValue> fields);
    // A browser request sent and awaited.
    bool Ask(TRequest request, TMessageId id, std::vector<TValue> fields);
    // The reply of the browser's pending request (or a leftover when none is pending).
    TResult ReceiveOutside(uint8_t code, const std::string& body);
    void AnswerRooms(uint8_t code, const std::string& body);
    void AnswerJoin(uint8_t code, const std::string& body);
    void AnswerCreate(uint8_t code, const std::string& body);
    // The pending request over with `answer`.
    void Answered(TRequestAnswer answer, char result = 0);
    void Log(const std::string& line) const;

    void OnServerDown(const TMessage&);
    void OnChatLine(const TMessage&);
    void OnKicked(const TMessage&);
    void OnReady(const TMessage&);
    void OnStartState(const TMessage&);
    void OnPlayerInfo(const TMessage&);
    void OnPackagesAdded(const TMessage&);
    void OnPackagesRemoved(const TMessage&);
    void OnPlayerLeft(const TMessage&);
    void OnQuestion(const TMessage&);
    void OnAnswerResult(const TMessage&);
    void OnPlayerStopped(const TMessage&);
    void OnLifelineResult(const TMessage&);
    void OnRoundResults(const TMessage&);

    TSend send_;
    TLog log_;
    TOnlineView silent_;
    TOnlineView* view_ = &silent_;
    TState state_ = TState::Outside;
    bool startPending_ = false;
    bool startAllowed_ = false; // the server's last StartState said "c"
    // A join or a room asked for that was not answered in time: if the server seats the
    // player after all, the session leaves that room at once.
    TRequest late_ = TRequest::None;
    bool LeaveLateSeat(uint8_t code, const std::string& body);
    TRequest pending_ = TRequest::None;
    std::chrono::steady_clock::time_point deadline_;
    TRoom joining_;        // the room asked for
    std::string creating_; // the name of the room asked for
    bool open_ = true;
    bool unreadable_ = false; // a handler found content it cannot use
};
