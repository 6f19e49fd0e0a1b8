// One client's connection to the game server: frames read from the socket in whatever
// pieces they come, frames written in order, everything on the connection's own strand so a
// handler never runs twice at once for the same connection.
#pragma once

#include "frame.h"

#include <asio.hpp>

#include <atomic>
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

// How many connections each address, and the server as a whole, hold; a connection gives
// its place back when it ends.
class TAddressLimit {
  public:
    TAddressLimit(size_t perAddress, size_t total) : perAddress_(perAddress), total_(total) {}
    // A place for one more connection of the address; nothing, with the reason, when the
    // address or the server holds all it may.
    std::shared_ptr<void> Take(const std::string& address, std::string* why);

  private:
    std::mutex lock_;
    size_t perAddress_, total_;
    size_t all_ = 0;
    std::map<std::string, size_t> open_;
};

// What one peer may cost: `framesPerSecond` is what it may send on average, three seconds'
// worth at once (0: no limit); `queuedBytes`, what may wait to be written to it. More of
// either ends the connection.
struct TConnectionLimits {
    int framesPerSecond = 0;
    size_t queuedBytes = 1 << 20;
};

class TConnection : public std::enable_shared_from_this<TConnection> {
  public:
    TConnection(asio::ip::tcp::socket socket, const std::string& key, TFrameHandler& handler,
                TConnectionLimits limits = {});

    void Start();
    // Closes the connection when it is still open that long from now, unless `Settled` comes
    // first.
    void CloseAfter(std::chrono::steady_clock::duration time);
    void Settled();
    bool IsOpen() const { return !closed_; }
    // Frames read so far, the one being handled included.
    size_t FramesRead() const { return framesRead_; }
    // How long the write under way has waited for the peer to read; zero when none waits.
    std::chrono::steady_clock::duration WriteWaiting(std::chrono::steady_clock::time_point now) const;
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
    size_t outBytes_ = 0;
    std::atomic<size_t> framesRead_{0};
    std::atomic<int64_t> writingSince_{0}; // steady clock ticks; 0 while no write waits
    asio::steady_timer deadline_;
    bool closeWhenSent_ = false;
    std::atomic<bool> closed_{false};
    std::string peer_;
    TConnectionLimits limits_;
    double allowance_;
    std::chrono::steady_clock::time_point lastFrame_ = std::chrono::steady_clock::now();
    std::shared_ptr<void> place_;
    std::chrono::steady_clock::time_point lastHeard_ = std::chrono::steady_clock::now();
};
