// One client's connection to the game server: frames read from the socket in whatever
// pieces they come, frames written in order, everything on the connection's own strand so a
// handler never runs twice at once for the same connection.
#pragma once

#include "frame.h"

#include <asio.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class TConnection;
using TConnectionPtr = std::shared_ptr<TConnection>;

// What a server does with a connection's frames. Called on the connection's strand.
class TFrameHandler {
  public:
    virtual ~TFrameHandler() = default;
    virtual void OnFrame(const TConnectionPtr& connection, const TFrame& frame) = 0;
    virtual void OnClosed(const TConnectionPtr& connection) = 0;
};

// How many connections each address holds; a connection gives its place back when it
// ends.
class TAddressLimit {
  public:
    explicit TAddressLimit(size_t perAddress) : perAddress_(perAddress) {}
    // A place for one more connection of the address; nothing when it holds all it may.
    std::shared_ptr<void> Take(const std::string& address);

  private:
    std::mutex lock_;
    size_t perAddress_;
    std::map<std::string, size_t> open_;
};

class TConnection : public std::enable_shared_from_this<TConnection> {
  public:
    // `framesPerSecond`: what the peer may send on average, three seconds' worth at once;
    // more ends the connection.
    TConnection(asio::ip::tcp::socket socket, const std::string& key, TFrameHandler& handler,
                int framesPerSecond = 0);

    void Start();
    // Queues one frame; from any thread.
    void Send(uint8_t code, const std::string& body);
    // Queues a frame made already under this connection's key.
    void SendFrame(std::string frame);
    // Closes once what is queued has been written; from any thread.
    void CloseAfterSending();
    void Close();
    const std::string& Peer() const { return peer_; }
    // The peer's address without its port.
    std::string Address() const;
    // Holds the connection's place under an address limit while it lives.
    void Keep(std::shared_ptr<void> place) { place_ = std::move(place); }
    std::chrono::steady_clock::time_point LastHeard() const { return lastHeard_; }

  private:
    void ReadMore();
    void WriteNext();
    void Shut();
    bool WithinRate();

    asio::ip::tcp::socket socket_;
    asio::strand<asio::any_io_executor> strand_;
    TPakAES cipher_;
    TFrameHandler& handler_;
    TFrameReader reader_;
    std::array<char, 8192> buffer_{};
    std::deque<std::string> out_;
    bool closeWhenSent_ = false;
    bool closed_ = false;
    std::string peer_;
    int framesPerSecond_;
    double allowance_;
    std::chrono::steady_clock::time_point lastFrame_ = std::chrono::steady_clock::now();
    std::shared_ptr<void> place_;
    std::chrono::steady_clock::time_point lastHeard_ = std::chrono::steady_clock::now();
};
