// Everything of one room server after the room login: the rooms, their lobbies and their
// matches. It trusts nothing a client claims: who speaks is the account of the connection,
// and what a request may do depends on that player's place in his room.
#pragma once

#include "catalogue.h"
#include "referee.h"
#include "store.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// A logged-in connection, as the hall knows it.
using TClient = const void*;

class THallOutput {
  public:
    virtual ~THallOutput() = default;
    virtual void Send(TClient client, uint8_t code, const std::string& body) = 0;
    // The same message to several clients.
    virtual void SendEach(const std::vector<TClient>& clients, uint8_t code, const std::string& body) {
        for (TClient client : clients)
            Send(client, code, body);
    }
    // The client broke the protocol; its connection is to be closed.
    virtual void Drop(TClient client) = 0;
    // Results of a match that have become final: prizes to be kept. A player's comes as soon
    // as he is out of the game, the others' when the match ends; each player's once a match.
    // `match` tells the hall's matches apart.
    virtual void MatchOver(uint64_t match, const std::vector<TMatchResult>& results) = 0;
};

// What one address may hold of a hall.
struct THallLimits {
    size_t roomsPerAddress = 3;
};

class THall {
  public:
    static constexpr size_t kMaxChat = 100;
    static constexpr size_t kListedRooms = 200;

    THall(std::string name, const TQuestionPool& pool, THallOutput& output, uint32_t seed,
          THallLimits limits = {});

    // `address`: the connection's, without its port.
    void Enter(TClient client, const TAccount& account, const std::string& address = {});
    // One request of a logged-in client. A request that breaks the protocol drops the
    // client; one that the player may not make now changes nothing.
    void Request(TClient client, uint8_t code, const std::string& body, TClock::time_point now);
    // The connection is gone: out of his room and his match.
    void Leave(TClient client, TClock::time_point now);
    void Tick(TClock::time_point now);

    size_t Players() const { return players_.size(); }
    size_t Rooms() const { return rooms_.size(); }

  private:
    struct TMember {
        TClient client = nullptr;
        TAccount account;
        bool ready = false;
    };
    struct TRoom {
        int32_t id = 0;
        std::string name;
        std::string password;
        size_t limit = 0;
        std::map<int, TMember> seats; // by slot 1-8
        int owner = 0;                // the owner's slot
        std::set<int32_t> kicked;     // player ids
        std::vector<int64_t> packages;
        std::unique_ptr<TMatch> match;
        std::string address; // of the player who opened it
    };
    struct TPlayer {
        TAccount account;
        std::string address;
        int32_t room = 0; // 0: in the room browser
        int slot = 0;
        // Kicked out of this room: his client's own leave, which follows, is confirmed.
        int32_t removedFrom = 0;
    };

    bool Dispatch(TClient client, TPlayer& player, uint8_t code, const std::string& body,
                  TClock::time_point now);
    // A request as the dispatch table hands it to its handler.
    struct TRequestContext {
        TClient client;
        TPlayer& player;
        TRoom* room;   // the player's room: never empty in a lobby or a match
        TMatch* match; // never empty in a match
        const TMessage& request;
        TClock::time_point now;
    };
    // Where a player is: bits of TRule::places.
    static constexpr unsigned kBrowser = 1, kLobby = 2, kMatch = 4;
    struct TRule {
        TMessageId id;
        unsigned places; // where the request counts
        void (THall::*handle)(TRequestContext&);
        bool readBody = true;     // read strictly as the catalogue says (else any body)
        bool mayEndMatch = false; // the match may be over after it
    };
    static const std::vector<TRule>& Rules();
    void ListRooms(TRequestContext& c);
    void OnCreateRoom(TRequestContext& c);
    void OnJoinRoom(TRequestContext& c);
    void Chat(TRequestContext& c);
    void Kick(TRequestContext& c);
    void OnLeave(TRequestContext& c);
    void Ready(TRequestContext& c);
    void OnStart(TRequestContext& c);
    void ChoosePackage(TRequestContext& c);
    void Lifeline(TRequestContext& c);
    void Answer(TRequestContext& c);
    void CreateRoom(TClient client, TPlayer& player, const std::string& name, int64_t limit,
                    const std::string& password);
    void JoinRoom(TClient client, TPlayer& player, int64_t id, const std::string& password);
    // Takes the player out of his room with what the others are told; `mode` as PlayerLeft.
    void LeaveRoom(TPlayer& player, TClock::time_point now, bool kicked);
    // The owner's start request: the match's first question, or the refusal to him.
    void Start(TClient owner, TRoom& room, TClock::time_point now);
    // `reason` in UTF-8; it goes out in Windows-1252.
    void RefuseStart(TClient owner, const std::string& reason);
    void EndMatch(TRoom& room);
    void ToRoom(const TRoom& room, uint8_t code, const std::string& body);
    // Tells the owner whether the room may start now.
    void StartState(TRoom& room);
    static int ReadyPlayers(const TRoom& room);
    std::string PlayerInfo(const TRoom& room, int slot) const;
    TRoom* RoomOf(const TPlayer& player);
    void Log(const std::string& line) const;

    std::string name_;
    const TQuestionPool& pool_;
    THallOutput& output_;
    std::mt19937 rng_;
    uint64_t matches_ = 0; // started so far
    THallLimits limits_;
    std::map<TClient, TPlayer> players_;
    std::map<int32_t, TRoom> rooms_;
    int32_t nextRoom_ = 1;
};
