/*
 * Reads a room server's connection on a worker thread and hands what arrives to the GUI thread,
 * where TRoomLink feeds it to the session one message at a time. Start resumes the thread with
 * Tcp, and Stop pauses it, waits until it no longer reads and drops anything still queued. While
 * reading, a 250 ms timer lets the session expire its requests. The thread and its callers share
 * run_, stop_, reading_ and tcp_ under one mutex and wake each other through one condition
 * variable.
 */
#include "roomlink.h"

#include "form.h"
#include "transport.h"

#include <QCoreApplication>

#include <chrono>

namespace {

constexpr int kPollMs = 50; // how soon a pause is seen while nothing arrives

} // namespace

// --- the receive thread -------------------------------------------------------------------

TClientThread::TClientThread(QObject* context, std::function<void(TArrival)> deliver)
    : context_(context), deliver_(std::move(deliver)), thread_([this] { Execute(); }) {}

TClientThread::~TClientThread() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Setting stop_ under the lock ends both waits and the read loop; the join then waits out
        // at most the receive under way.
        stop_ = true;
        run_ = false;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void TClientThread::Resume(std::shared_ptr<TAES_TCP> tcp) {
    std::unique_lock<std::mutex> hold(lock_);
    tcp_ = std::move(tcp);
    run_ = true;
    wake_.notify_all();
    // Waits up to 2 seconds for the thread to start reading, or to stop again after a failed read;
    // after the timeout it returns anyway.
    wake_.wait_for(hold, std::chrono::seconds(2), [this] { return reading_ || !run_; });
}

void TClientThread::Pause() {
    std::unique_lock<std::mutex> hold(lock_);
    run_ = false;
    // Blocks until the loop has left its reads, which takes at most the receive under way, about
    // one poll of kPollMs.
    wake_.wait(hold, [this] { return !reading_; });
}

void TClientThread::Execute() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        // reading_ is false only while the thread is parked here, which is the state Pause waits
        // for.
        reading_ = false;
        wake_.notify_all();
        wake_.wait(hold, [this] { return run_ || stop_; });
        if (stop_) return;
        reading_ = true;
        wake_.notify_all();
        // A copy taken under the lock, so the loop keeps the same connection even if Resume later
        // hands over another.
        const std::shared_ptr<TAES_TCP> tcp = tcp_;
        while (run_ && !stop_) {
            // The lock is released during the receive so Pause and Resume are not held up by it.
            hold.unlock();
            const auto got =
                tcp && tcp->Connected() ? tcp->ReceiveWithin(kPollMs) : TAES_TCP::TReceived::Failed;
            if (got != TAES_TCP::TReceived::Nothing) {
                TArrival arrival{got == TAES_TCP::TReceived::Failed, 0, {}};
                if (!arrival.broken) {
                    arrival.code = tcp->LastCode;
                    arrival.body = tcp->LastBody;
                }
                // Handed over, not waited for.
                QMetaObject::invokeMethod(
                    context_, [deliver = deliver_, arrival = std::move(arrival)] { deliver(arrival); },
                    Qt::QueuedConnection);
            }
            hold.lock();
            if (got == TAES_TCP::TReceived::Failed) run_ = false; // nothing more to read
        }
    }
}

// --- the link -----------------------------------------------------------------------------

TRoomLink::TRoomLink(TOnlineSession& session)
    : session_(session),
      thread_(&context_, [this](TClientThread::TArrival arrival) { Arrive(std::move(arrival)); }) {
    expiry_.setInterval(250);
    QObject::connect(&expiry_, &QTimer::timeout, &context_,
                     [this] { session_.Expire(std::chrono::steady_clock::now()); });
}

void TRoomLink::Start() {
    // A second Start while reading does nothing.
    if (reading_) return;
    inbox_.clear();
    // The inbox is emptied and the session begun before the thread reads, so the first message
    // meets a fresh conversation.
    session_.Begin();
    reading_ = true;
    expiry_.start();
    thread_.Resume(Tcp);
}

void TRoomLink::Stop() {
    // Cleared first, so Arrive drops everything delivered from here on, including the events
    // flushed below.
    reading_ = false;
    expiry_.stop();
    thread_.Pause();
    // What the thread posted before its pause arrives now, and is dropped: a conversation
    // started later never gets it.
    QCoreApplication::sendPostedEvents(&context_, QEvent::MetaCall);
    inbox_.clear();
}

void TRoomLink::Arrive(TClientThread::TArrival arrival) {
    if (!reading_) return; // read before a stop
    inbox_.push_back(std::move(arrival));
    Drain();
}

void TRoomLink::Drain() {
    // One at a time: a message whose handling waits (a pop-up, a cue) lets the next wait.
    if (draining_) return;
    draining_ = true;
    // reading_ is checked on each turn, so a handler that stops the link ends the loop and the
    // rest of the inbox is dropped.
    while (!inbox_.empty() && reading_) {
        const TClientThread::TArrival arrival = std::move(inbox_.front());
        inbox_.pop_front();
        if (arrival.broken) {
            // A broken connection stops the link and is reported to the session with quiet false,
            // so a message is shown.
            Stop();
            session_.ConnectionLost(false);
            break;
        }
        // An exception from Receive counts as unreadable content.
        auto result = TOnlineSession::TResult::Unreadable;
        try {
            result = session_.Receive(arrival.code, arrival.body);
        } catch (const std::exception&) {
        }
        if (result == TOnlineSession::TResult::Unreadable) {
            // Content that cannot be read: the conversation cannot go on.
            Stop();
            ShowErrorBox("Application Error!\rPlease, Close and Run Again...");
            session_.ConnectionLost(true);
        }
    }
    draining_ = false;
}
