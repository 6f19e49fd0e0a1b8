// The room-server conversation of one player from the moment he is in a room: who sits in
// it, who is ready and who owns it, the chosen packages, the chat, and the match the server
// referees. Every message is read and built through the catalogue and handled by one table
// keyed by message and state; the screens only show what it reports and call its actions.
// No widgets: it is tested without a screen.
#pragma once

#include "catalogue.h"
#include "gamesession.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the screens are told. Every call comes from `TOnlineSession::Receive`, on the
// thread that calls it (the UI thread).
class TOnlineView {
  public:
    virtual ~TOnlineView() = default;
    // Somebody came, left, got ready or the room changed hands.
    virtual void PlayersChanged() {}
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

    // The match: a question for everybody still in it (the new match resets every slot first).
    virtual void Question(bool /*newMatch*/) {}
    // A verdict on the slot's answer (right, wrong or out of time); `own` for the player's.
    virtual void Verdict(int /*slot*/, bool /*right*/, bool /*own*/) {}
    virtual void Stopped(int /*slot*/, bool /*own*/) {}
    // The server's answer to the player's lifeline request.
    virtual void SkipAnswered(bool /*granted*/) {}
    virtual void CardsAnswered(bool /*granted*/, int /*value*/, const std::vector<int>& /*blanked*/) {}
    virtual void SignsAnswered(bool /*granted*/, const std::array<int, 4>& /*votes*/) {}
    virtual void StudentsAnswered(bool /*granted*/, const std::string& /*answers*/) {}
    // The match is over; `hadResults` when the server sent the players' prizes.
    virtual void MatchOver(bool /*hadResults*/) {}
};

class TOnlineSession {
  public:
    enum class TState {
        Outside, // not in a room: the room browser reads for itself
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

    void SetView(TOnlineView* view) { view_ = view ? view : &silent_; }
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
    std::vector<int64_t> ChosenPackages;
    // The question on the screen.
    std::string Question;
    std::array<std::string, 4> Answers;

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

    // One message of the room server, while in a room.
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
    bool unreadable_ = false; // a handler found content it cannot use
};
