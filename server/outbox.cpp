/*
 * Keeps prize results durable between the game and the store. Add appends each result as a line to
 * an owner-only file, syncs it and queues it in memory. A writer thread, started by Open, hands
 * the queue to the store front first. Before that thread starts, Open reloads the lines an earlier
 * run left and tries to deliver them. When the queue runs empty the file is cut to nothing, so it
 * holds only results the store has not yet taken. Stop lets the queue drain for a given time, then
 * ends the thread; the destructor stops without waiting.
 */
#include "outbox.h"

#include "files.h"
#include "serverlog.h"
#include "text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// One line a result: its prizes as "key,player,prize" separated by blanks. Keys are made of
// letters, digits and dots.
std::string Line(const std::vector<TPrize>& prizes) {
    std::string line;
    // Example: prizes (a.1, 3, 50) and (b, 4, 20) give the line "a.1,3,50 b,4,20" followed by a
    // newline.
    for (const auto& p : prizes)
        line += (line.empty() ? "" : " ") + p.key + "," + std::to_string(p.player) + "," +
                std::to_string(p.prize);
    return line + "\n";
}

std::optional<std::vector<TPrize>> ReadLine(const std::string& line) {
    std::vector<TPrize> prizes;
    std::string rest = line;
    // Each blank-separated item is split into key, player and prize. A number that does not parse
    // ends in the catch, and any bad item rejects the whole line.
    while (!rest.empty()) {
        std::string item = CutToken(rest, ' ');
        TPrize p;
        p.key = CutToken(item, ',');
        try {
            std::string player = CutToken(item, ',');
            p.player = CutTokenInt(player, '\0');
            p.prize = std::stoll(item);
        } catch (const std::exception&) {
            return std::nullopt;
        }
        if (p.key.empty()) return std::nullopt;
        prizes.push_back(p);
    }
    // A line with no items is no result.
    if (prizes.empty()) return std::nullopt;
    return prizes;
}

} // namespace

TPrizeOutbox::TPrizeOutbox(TStore& store, std::string fileName)
    : store_(store), fileName_(std::move(fileName)) {}

TPrizeOutbox::~TPrizeOutbox() {
    Stop(std::chrono::milliseconds(0));
    if (fd_ >= 0) close(fd_);
}

bool TPrizeOutbox::Open(std::string* error) {
    // O_APPEND puts every write at the end, also after Emptied has cut the file. The creation mode
    // applies only to a new file, so fchmod narrows an existing one as well.
    fd_ = open(fileName_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0 || fchmod(fd_, 0600) != 0) {
        if (error) *error = fileName_ + ": " + std::strerror(errno);
        return false;
    }
    std::string content, why;
    if (!ReadFileText(fileName_, &content, &why)) {
        if (error) *error = why;
        return false;
    }
    size_t unreadable = 0;
    // Blank lines are passed over; every other line becomes one waiting result, in file order.
    for (const auto& line : SplitLines(content)) {
        if (TrimBlanks(line).empty()) continue;
        if (const auto prizes = ReadLine(TrimBlanks(line)))
            waiting_.push_back(*prizes);
        else
            ++unreadable;
    }
    if (unreadable > 0)
        ServerLog(fileName_ + ": " + std::to_string(unreadable) + " line(s) that are no prizes, left out");
    if (!waiting_.empty()) {
        ServerLog(std::to_string(waiting_.size()) + " result(s) of an earlier run wait for the store");
        std::unique_lock lock(lock_);
        // Delivers from the front until the queue is empty or the store fails; whatever is left
        // goes to the writer thread.
        while (!waiting_.empty() && WriteFront(lock)) {
        }
    }
    writer_ = std::thread([this] { Run(); });
    return true;
}

bool TPrizeOutbox::Add(const std::vector<TPrize>& prizes) {
    if (prizes.empty()) return true;
    const std::string line = Line(prizes);
    std::lock_guard lock(lock_);
    // Write and sync happen under the lock, so file lines and queue keep the same order and
    // Emptied cannot cut the file between a write and its queueing. The result is queued even when
    // the write fails.
    const bool written = fd_ >= 0 &&
                         write(fd_, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                         fdatasync(fd_) == 0;
    if (!written)
        ServerLog(fileName_ + ": a result could not be written down (" + std::strerror(errno) + ")");
    waiting_.push_back(prizes);
    wake_.notify_all();
    return written;
}

size_t TPrizeOutbox::Waiting() const {
    std::lock_guard lock(lock_);
    return waiting_.size();
}

// Writes the first result waiting, the lock let go meanwhile; false when the store could not
// take it.
bool TPrizeOutbox::WriteFront(std::unique_lock<std::mutex>& lock) {
    // A copy, since the lock is let go during the store call and Add may change the deque
    // meanwhile.
    const std::vector<TPrize> prizes = waiting_.front();
    lock.unlock();
    const auto written = store_.AddPrizes(prizes);
    lock.lock();
    if (written == TStore::TWritten::Failed) {
        // On failure the result stays at the front to be tried again; failing_ keeps the log to
        // one line per outage.
        if (!failing_)
            ServerLog("the store takes no prizes now; " + std::to_string(waiting_.size()) +
                      " result(s) wait and are tried again");
        failing_ = true;
        return false;
    }
    // A refused result is dropped like a taken one, only logged, so it cannot hold up the results
    // behind it.
    if (written == TStore::TWritten::Refused)
        ServerLog("the store refused the prizes " + TrimBlanks(Line(prizes)) + "; left out");
    if (failing_) ServerLog("the store takes prizes again");
    failing_ = false;
    waiting_.pop_front();
    if (waiting_.empty()) Emptied();
    wake_.notify_all();
    return true;
}

void TPrizeOutbox::Emptied() {
    // Everything written is in the store: the file starts again from nothing.
    if (fd_ >= 0 && ftruncate(fd_, 0) != 0)
        ServerLog(fileName_ + ": cannot be emptied (" + std::strerror(errno) + ")");
}

void TPrizeOutbox::Run() {
    std::unique_lock lock(lock_);
    auto pause = std::chrono::milliseconds(250);
    while (!stopping_) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_) break;
        if (WriteFront(lock)) {
            pause = std::chrono::milliseconds(250);
            continue;
        }
        // The store is away: again after a while, a longer one each time up to 5 s.
        wake_.wait_for(lock, pause, [this] { return stopping_; });
        // Example: after failures in a row the waits are 250, 500, 1000, 2000 and 4000 ms, then
        // 5000 ms each; a success resets the wait to 250. Only Stop cuts a wait short, not Add.
        pause = std::min(pause * 2, std::chrono::milliseconds(5000));
    }
}

void TPrizeOutbox::Stop(std::chrono::milliseconds time) {
    std::unique_lock lock(lock_);
    // WriteFront notifies after each delivery, so this returns as soon as the queue is empty. With
    // zero time, as from the destructor, it only checks once.
    wake_.wait_for(lock, time, [this] { return waiting_.empty(); });
    stopping_ = true;
    wake_.notify_all();
    lock.unlock();
    if (writer_.joinable()) writer_.join();
    if (!waiting_.empty())
        ServerLog(std::to_string(waiting_.size()) + " result(s) wait in " + fileName_ + " for the next run");
}
