// What keeps one person from trying passwords without end or making accounts by the
// hundred: attempts counted by account and by address, and the slow password hashes done
// on threads of their own behind a bounded queue, so the network threads never wait for
// them and a flood is refused at once instead of making every later player wait.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// How far the server trusts where a request comes from: an address a player logged in from
// lately, one it knows nothing of, one that gave wrong passwords lately.
enum class TStanding { Known, Unknown, Suspect };

// The jobs wait by the address they came from and are taken from one address after the
// other, so that a backlog from a few addresses does not hold up a player from another.
// Known addresses go first and suspect ones last, on one worker at a time.
class TWorkers {
  public:
    TWorkers(size_t threads, size_t queued);
    ~TWorkers();
    TWorkers(const TWorkers&) = delete;
    TWorkers& operator=(const TWorkers&) = delete;
    // False, the job not taken, when the queue is full.
    bool Post(const std::string& address, std::function<void()> job, TStanding standing = TStanding::Unknown);
    // Asked again when an address's turn comes: an address can fall under suspicion while
    // its jobs wait, and they then wait with the suspects'.
    std::function<TStanding(const std::string& address)> StandingNow;
    // Waits for the jobs under way; those still queued are dropped.
    void Stop();

  private:
    void Run();

    std::mutex lock_;
    std::condition_variable wake_;
    // By suspicion (0: none), the jobs of each address, and the addresses with jobs waiting
    // in the order of their turns.
    static constexpr int kStandings = 3;
    std::map<std::string, std::deque<std::function<void()>>> jobs_[kStandings];
    std::deque<std::string> turns_[kStandings];
    size_t waiting_ = 0, queued_;
    bool suspectRunning_ = false;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

class TAttemptGuard {
  public:
    using TClock = std::chrono::steady_clock;
    struct TRules {
        int freeFailures = 5;         // wrong passwords of an account; the next attempt waits
        int freeAddressFailures = 20; // and of an address, whatever the accounts
        std::chrono::seconds firstDelay{2}, longestDelay{300};
        std::chrono::seconds forget{900}; // a count with no failure for this long is dropped
        int pendingPerAddress = 4;        // logins of an address waiting for their hash at once
        int attemptsPerMinute = 10;       // logins of an unknown address in a minute before it is suspect
        int registrationsPerHour = 10;    // new accounts from one address
    };
    explicit TAttemptGuard(TRules rules) : rules_(rules) {}

    enum class TVerdict { Try, Wait, Busy };
    // Whether a login of the account (its login digest) from the address may be tried now;
    // `Wait` with the seconds left when a delay holds. `Try` counts the attempt as pending
    // until `Done`.
    TVerdict BeginLogin(const std::string& account, const std::string& address, TClock::time_point now,
                        int* seconds);
    enum class TOutcome { Succeeded, Failed, Abandoned }; // abandoned: the hash was never made
    void Done(const std::string& account, const std::string& address, TOutcome outcome,
              TClock::time_point now);
    // Counts one more new account of the address; false when it has made all it may this hour.
    bool MayRegister(const std::string& address, TClock::time_point now);
    // Suspect when the address, or the account, had wrong passwords lately; otherwise known
    // when a login succeeded from the address in the last day; otherwise suspect when it
    // tried more logins in the last minute than a player makes.
    TStanding Standing(const std::string& account, const std::string& address);

  private:
    struct TCount {
        int failures = 0;
        TClock::time_point last, until;
    };
    void Fail(TCount& count, int free, TClock::time_point now);
    void Forget(TClock::time_point now);

    TRules rules_;
    std::mutex lock_;
    std::map<std::string, TCount> accounts_, addresses_;
    std::map<std::string, int> pending_;
    std::map<std::string, std::deque<TClock::time_point>> registrations_;
    std::map<std::string, TClock::time_point> known_;                // addresses, by their last good login
    std::map<std::string, std::deque<TClock::time_point>> attempts_; // of the last minute
    TClock::time_point swept_ = TClock::now();
};
