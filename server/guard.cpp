/*
 * Keeps password hashing and login attempts in check. TWorkers runs jobs on its own threads, taken
 * from queues grouped by standing and then by address, in turns from one address to the next.
 * TAttemptGuard counts failures, pending logins, recent attempts and registrations for each
 * account and address under one lock. For each login, BeginLogin is called first; each Try must
 * then be matched by one Done. Standing turns those counts into the tier that a job is posted
 * under.
 */
#include "guard.h"

#include <algorithm>

// Each thread enters Run at once and waits on wake_ until a job or Stop arrives.
TWorkers::TWorkers(size_t threads, size_t queued) : queued_(queued) {
    for (size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this] { Run(); });
}

TWorkers::~TWorkers() {
    Stop();
}

// Queued jobs are never run, because Run returns as soon as it sees stopping_. The joinable check
// lets the destructor call Stop again after an explicit Stop.
void TWorkers::Stop() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
}

bool TWorkers::Post(const std::string& address, std::function<void()> job, TStanding standing) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        // waiting_ counts the jobs of every tier, so the bound holds whatever the standing; with
        // queued at 100, a 101st job is refused until a worker takes one.
        if (waiting_ >= queued_) return false;
        const int tier = static_cast<int>(standing);
        auto& jobs = jobs_[tier][address];
        // An address joins a tier's turns only when it has no jobs there yet, so it holds at most
        // one turn per tier however many jobs it posts.
        if (jobs.empty()) turns_[tier].push_back(address);
        jobs.push_back(std::move(job));
        ++waiting_;
    }
    wake_.notify_one();
    return true;
}

void TWorkers::Run() {
    constexpr int kSuspect = static_cast<int>(TStanding::Suspect);
    for (;;) {
        std::function<void()> job;
        int tier = 0;
        {
            std::unique_lock<std::mutex> lock(lock_);
            // One worker at most hashes for suspects: the others stay free for everyone else.
            const auto nextTier = [this] {
                // Lower tiers, the known addresses first, are always served before anything else.
                for (int t = 0; t < kSuspect; ++t)
                    if (!turns_[t].empty()) return t;
                // Suspect jobs are taken only when no other tier has work and no suspect job is
                // running; -1 keeps the worker waiting.
                return turns_[kSuspect].empty() || suspectRunning_ ? -1 : kSuspect;
            };
            wake_.wait(lock, [&] { return stopping_ || nextTier() >= 0; });
            if (stopping_) return;
            tier = nextTier();
            std::string address = std::move(turns_[tier].front());
            turns_[tier].pop_front();
            // The moved jobs stay counted in waiting_, and this address loses its turn without a
            // job being run.
            if (tier < kSuspect && StandingNow && StandingNow(address) == TStanding::Suspect) {
                // Its jobs go behind the suspects'; the turn passes on.
                auto& moved = jobs_[kSuspect][address];
                if (moved.empty()) turns_[kSuspect].push_back(address);
                for (auto& waiting : jobs_[tier][address])
                    moved.push_back(std::move(waiting));
                jobs_[tier].erase(address);
                continue;
            }
            auto jobs = jobs_[tier].find(address);
            job = std::move(jobs->second.front());
            jobs->second.pop_front();
            --waiting_;
            if (jobs->second.empty())
                jobs_[tier].erase(jobs);
            else
                turns_[tier].push_back(address); // its next job after the other addresses' next
            // Set under the lock before the job runs, so no second worker can take a suspect job
            // meanwhile.
            if (tier == kSuspect) suspectRunning_ = true;
        }
        job();
        if (tier == kSuspect) {
            std::lock_guard<std::mutex> lock(lock_);
            suspectRunning_ = false;
        }
        // Every worker is woken, because the end of a suspect job can free a suspect job that
        // others were waiting on.
        wake_.notify_all();
    }
}

TAttemptGuard::TVerdict TAttemptGuard::BeginLogin(const std::string& account, const std::string& address,
                                                  TClock::time_point now, int* seconds) {
    std::lock_guard<std::mutex> lock(lock_);
    Forget(now);
    TClock::time_point until{};
    // The later of the account's delay and the address's delay applies.
    for (const auto* counts : {&accounts_, &addresses_}) {
        const auto found = counts->find(counts == &accounts_ ? account : address);
        if (found != counts->end()) until = std::max(until, found->second.until);
    }
    if (until > now) {
        *seconds = static_cast<int>(std::chrono::ceil<std::chrono::seconds>(until - now).count());
        return TVerdict::Wait;
    }
    auto& tried = attempts_[address];
    while (!tried.empty() && now - tried.front() >= std::chrono::minutes(1))
        tried.pop_front();
    // An attempt is recorded only while at most attemptsPerMinute are held. That keeps the deque
    // bounded and is still enough for Standing to see more than the limit. An attempt that gets
    // Wait is not recorded; one that gets Busy is.
    if (static_cast<int>(tried.size()) <= rules_.attemptsPerMinute) tried.push_back(now);
    int& pending = pending_[address];
    // A Try that is never followed by Done keeps its pending place; with pendingPerAddress at 4, a
    // fifth waiting login from the address is Busy.
    if (pending >= rules_.pendingPerAddress) return TVerdict::Busy;
    ++pending;
    return TVerdict::Try;
}

void TAttemptGuard::Done(const std::string& account, const std::string& address, TOutcome outcome,
                         TClock::time_point now) {
    std::lock_guard<std::mutex> lock(lock_);
    // Erased at zero so that pending_ holds only addresses that have logins in progress.
    if (const auto found = pending_.find(address); found != pending_.end() && --found->second <= 0)
        pending_.erase(found);
    // An abandoned login only gives back its pending place; it counts as neither a success nor a
    // failure.
    if (outcome == TOutcome::Abandoned) return;
    if (outcome == TOutcome::Succeeded) {
        // Success clears only the account's failures; the address's count stays until Forget drops
        // it.
        accounts_.erase(account);
        known_[address] = now;
        return;
    }
    // Each wrong password counts against both the account and the address.
    Fail(accounts_[account], rules_.freeFailures, now);
    Fail(addresses_[address], rules_.freeAddressFailures, now);
}

void TAttemptGuard::Fail(TCount& count, int free, TClock::time_point now) {
    count.last = now;
    // With 5 free failures and a first delay of 2 s, failures 1 to 4 set no delay. The 5th waits 2
    // s, the 6th 4 s, the 12th 256 s, and the 13th is held to the longest, 300 s.
    if (++count.failures < free) return;
    // Doubles with every failure from the last free one on, up to the longest.
    const int doublings = std::min(count.failures - free, 16);
    const auto delay =
        std::min<std::chrono::seconds>(rules_.firstDelay * (1 << doublings), rules_.longestDelay);
    count.until = now + delay;
}

bool TAttemptGuard::MayRegister(const std::string& address, TClock::time_point now) {
    std::lock_guard<std::mutex> lock(lock_);
    Forget(now);
    auto& made = registrations_[address];
    while (!made.empty() && now - made.front() >= std::chrono::hours(1))
        made.pop_front();
    // A refused registration is not recorded. With 10 an hour, an 11th within the hour is refused
    // until the oldest of the ten is an hour old.
    if (static_cast<int>(made.size()) >= rules_.registrationsPerHour) return false;
    made.push_back(now);
    return true;
}

TStanding TAttemptGuard::Standing(const std::string& account, const std::string& address) {
    std::lock_guard<std::mutex> lock(lock_);
    const auto tried = attempts_.find(address);
    // True only when more than attemptsPerMinute attempts are held and the oldest is under a
    // minute old. This reads the clock itself rather than taking a time from the caller.
    const bool many = tried != attempts_.end() &&
                      static_cast<int>(tried->second.size()) > rules_.attemptsPerMinute &&
                      TClock::now() - tried->second.front() < std::chrono::minutes(1);
    // Recent failures are checked before the known addresses, so wrong passwords make even a known
    // address suspect.
    if (accounts_.count(account) > 0 || addresses_.count(address) > 0) return TStanding::Suspect;
    // A player comes back often from where he logged in; a flood comes from elsewhere.
    if (known_.count(address) > 0) return TStanding::Known;
    return many ? TStanding::Suspect : TStanding::Unknown;
}

void TAttemptGuard::Forget(TClock::time_point now) {
    // A sweep a minute keeps the counts to those of the last quarter of an hour.
    if (now - swept_ < std::chrono::minutes(1)) return;
    swept_ = now;
    for (auto* counts : {&accounts_, &addresses_})
        std::erase_if(*counts, [&](const auto& entry) {
            // A count is dropped only when its last failure is older than forget and its delay has
            // run out, so a delay still in force is never lost.
            return now - entry.second.last >= rules_.forget && now >= entry.second.until;
        });
    std::erase_if(known_, [&](const auto& entry) { return now - entry.second >= std::chrono::hours(24); });
    std::erase_if(attempts_, [&](const auto& entry) {
        // Entries whose newest time is outside the window hold nothing the checks above would
        // still count.
        return entry.second.empty() || now - entry.second.back() >= std::chrono::minutes(1);
    });
    std::erase_if(registrations_, [&](const auto& entry) {
        return entry.second.empty() || now - entry.second.back() >= std::chrono::hours(1);
    });
}
