// The room server's side of the conversation, read from the room login until the player
// leaves the server: a thread reads every frame (answering the pings on the way) and posts
// it to the user-interface thread, where the session handles it, one at a time and in
// arrival order. It also gives up the browser's requests that go unanswered too long.
#pragma once

#include "onlinesession.h"
#include "transport.h"

#include <QObject>
#include <QTimer>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Reads the connection while asked to and posts what it reads, never waiting for it to be
// handled. A failed read posts the failure and pauses it.
class TClientThread {
  public:
    struct TArrival {
        bool broken;
        uint8_t code;
        std::string body;
    };
    // `context`: the object on whose thread `deliver` runs; posts outliving it are dropped.
    TClientThread(QObject* context, std::function<void(TArrival)> deliver); // paused
    ~TClientThread();
    TClientThread(const TClientThread&) = delete;
    TClientThread& operator=(const TClientThread&) = delete;

    // Starts reading `tcp` and returns once the thread reads.
    void Resume(std::shared_ptr<TAES_TCP> tcp);
    // Returns once it reads no more: a read in progress gives up within its poll.
    void Pause();

  private:
    void Execute();

    QObject* context_;
    std::function<void(TArrival)> deliver_;
    std::shared_ptr<TAES_TCP> tcp_; // the connection read, held while the thread may use it
    std::mutex lock_;
    std::condition_variable wake_;
    bool run_ = false;     // asked to read
    bool reading_ = false; // out of its pause
    bool stop_ = false;
    std::thread thread_;
};

class TRoomLink {
  public:
    explicit TRoomLink(TOnlineSession& session);

    // The conversation on the connection just logged in: the session starts afresh and
    // every frame from now on is its.
    void Start();
    // Nothing more is read (before the connection closes); what was read and not yet
    // handled is dropped.
    void Stop();
    bool Reading() const { return reading_; }

  private:
    void Arrive(TClientThread::TArrival arrival);
    void Drain();

    TOnlineSession& session_;
    QObject context_;
    QTimer expiry_;
    std::deque<TClientThread::TArrival> inbox_;
    bool draining_ = false;
    bool reading_ = false;
    TClientThread thread_; // last: it stops before the rest goes
};
