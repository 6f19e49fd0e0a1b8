// Prizes on their way to the store. Each is written down in a file of the data folder first,
// so that neither a store that is away for a while nor a server killed meanwhile loses one;
// then a thread of its own writes them to the store in order, again and again until the store
// takes them. Their keys keep a prize written twice from counting twice.
#pragma once

#include "store.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TPrizeOutbox {
  public:
    // `fileName`: where the prizes wait, owner-only; what an earlier run left there is written
    // first.
    TPrizeOutbox(TStore& store, std::string fileName);
    ~TPrizeOutbox();
    TPrizeOutbox(const TPrizeOutbox&) = delete;
    TPrizeOutbox& operator=(const TPrizeOutbox&) = delete;

    // Reads what waits from an earlier run and writes it to the store before it returns,
    // when the store takes it; then starts writing. False with the reason when the file
    // cannot be used.
    bool Open(std::string* error);
    // The prizes of one result, kept together. Written down before it returns; false when
    // even that failed (and the prizes are only in memory).
    bool Add(const std::vector<TPrize>& prizes);
    // Waits up to `time` for what waits to reach the store, then ends the writing; what is
    // left stays in the file for the next run.
    void Stop(std::chrono::milliseconds time);
    size_t Waiting() const;

  private:
    void Run();
    bool WriteFront(std::unique_lock<std::mutex>& lock);
    void Emptied();

    TStore& store_;
    std::string fileName_;
    int fd_ = -1;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::vector<TPrize>> waiting_;
    bool stopping_ = false;
    bool failing_ = false;
    std::thread writer_;
};
