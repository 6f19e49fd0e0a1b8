/*
 * Implements the sealed, framed TCP connection kept in the global Tcp. Connect resolves the host
 * and tries each address with a bounded non-blocking connect. Send seals one frame under the send
 * lock and writes it whole. ReceiveWithin feeds bytes to the frame reader until a frame is
 * complete, answers the ping trigger itself, and loops for the next frame. Abort, from another
 * thread, only shuts the socket and raises a flag that Connect checks, while OpenTcp and CloseTcp
 * create and release the shared connection.
 */
#include "transport.h"

#include "catalogue.h"
#include "text.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TAES_TCP_PARAMS TcpParams;
std::shared_ptr<TAES_TCP> Tcp;

TAES_TCP::TAES_TCP(const std::string& passphrase) {
    Cipher.SetKey(passphrase);
}

TAES_TCP::~TAES_TCP() {
    Disconnect();
}

void TAES_TCP::SetAutoReply(uint8_t trigger, uint8_t code, const std::string& text) {
    AutoReplyTrigger = trigger;
    AutoReplyCode = code;
    AutoReplyText = text;
}

namespace {

// A connect that gives up after `timeoutMs`, or within a slice of it once `aborted` is set;
// the socket is blocking again afterwards.
int ConnectWithin(const addrinfo& address, int timeoutMs, const std::atomic<bool>& aborted) {
    constexpr int kSliceMs = 100;
    const int fd = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0) return -1;
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int result = connect(fd, address.ai_addr, address.ai_addrlen);
    // An immediate success skips the wait. Any other immediate error falls through to the failure
    // below.
    if (result != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        // The error starts as ETIMEDOUT, so running out of time, an abort or a poll failure all
        // fail. Only a writable socket that reports SO_ERROR 0 counts as connected.
        int error = ETIMEDOUT;
        socklen_t size = sizeof error;
        // Waiting in 100 ms slices means an abort is seen within one slice. A 10000 ms time-out is
        // at most 100 polls, and the last poll is cut to what remains.
        for (int waited = 0; waited < timeoutMs && !aborted; waited += kSliceMs) {
            const int ready = poll(&p, 1, std::min(kSliceMs, timeoutMs - waited));
            // An interrupted poll or a slice with nothing ready goes round again, still charged a
            // full slice.
            if (ready < 0 && errno != EINTR) break;
            if (ready != 1) continue;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
            break;
        }
        result = error == 0 && !aborted ? 0 : -1;
    }
    if (result != 0) {
        close(fd);
        return -1;
    }
    // The old flags make the socket blocking again. Nagle is switched off so that small frames go
    // out at once.
    fcntl(fd, F_SETFL, flags);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

} // namespace

bool TAES_TCP::Connect(const std::string& host, uint16_t port) {
    Disconnect();
    if (aborted_) return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
    // Stops at the first address that connects, or as soon as an abort is seen. Each failing
    // address gets the full time-out.
    for (const addrinfo* a = found; a && fd_ < 0 && !aborted_; a = a->ai_next)
        fd_ = ConnectWithin(*a, kConnectTimeoutMs, aborted_);
    freeaddrinfo(found);
    // A fresh reader drops any part of a frame left from the previous connection.
    reader_ = TFrameReader();
    // An abort that came while the socket was being made has not reached it: shut it here.
    if (aborted_) Disconnect();
    return fd_ >= 0;
}

void TAES_TCP::Abort() {
    aborted_ = true;
    // Shut, not closed: the descriptor stays ours until the thread using it lets it go, so
    // a read or a poll under way wakes and fails, and no other file takes its number.
    const int fd = fd_;
    if (fd >= 0) shutdown(fd, SHUT_RDWR);
}

bool TAES_TCP::Disconnect() {
    // The send lock means a frame being written is never cut off by the close.
    std::lock_guard<std::mutex> lock(sendLock_);
    if (fd_ >= 0) {
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        fd_ = -1;
    }
    return true;
}

bool TAES_TCP::StillOpen() const {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN | POLLRDHUP, 0};
    // A poll that times out or fails counts as open. Only an error, a hang-up or a peek that reads
    // nothing counts as closed.
    if (poll(&p, 1, 1) <= 0) return true;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
    if (!(p.revents & POLLIN)) return true;
    // Readable: data waiting is fine, an orderly close reads as nothing.
    char byte;
    const ssize_t n = recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
}

bool TAES_TCP::WriteAll(const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE. A partial
        // send carries on from where it stopped.
        const ssize_t n = send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

bool TAES_TCP::Send(uint8_t code, const std::string& text) {
    std::lock_guard<std::mutex> lock(sendLock_);
    const std::optional<std::string> frame = EncodeFrame(Cipher, code, text);
    // Nothing is written when sealing fails or the peer has already closed.
    return frame && StillOpen() && WriteAll(*frame);
}

void TAES_TCP::SetKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(sendLock_);
    Cipher.SetKey(key);
}

bool TAES_TCP::Send(TMessageId id, std::vector<TValue> fields) {
    const auto body = BuildBody({id, std::move(fields), {}});
    return body && Send(CodeOf(id), *body);
}

void TAES_TCP::ClearLast() {
    LastCode = 0;
    LastBody.clear();
}

bool TAES_TCP::Receive(int timeoutMs) {
    return ReceiveWithin(timeoutMs) == TReceived::Message;
}

TAES_TCP::TReceived TAES_TCP::ReceiveWithin(int timeoutMs) {
    // Loops only to read past a ping it has just answered.
    for (;;) {
        ClearLast();
        if (fd_ < 0) return TReceived::Failed;
        TFrame frame;
        TFrameReader::TStatus status;
        while ((status = reader_.Next(Cipher, &frame)) == TFrameReader::TStatus::NeedMore) {
            // A negative time-out skips the poll, so recv blocks until bytes arrive. The time-out
            // covers each wait for bytes, not the whole frame.
            if (timeoutMs >= 0) {
                pollfd p{fd_, POLLIN, 0};
                const int ready = poll(&p, 1, timeoutMs);
                if (ready < 0 && errno == EINTR) continue;
                if (ready < 0) return TReceived::Failed;
                if (ready == 0) return TReceived::Nothing;
            }
            char buffer[16384];
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return TReceived::Failed; // closed or broken
            reader_.Feed(buffer, static_cast<size_t>(n));
        }
        if (status == TFrameReader::TStatus::BadLength) {
            Disconnect();
            return TReceived::Failed;
        }
        if (status == TFrameReader::TStatus::Unopened) return TReceived::Failed;
        LastCode = frame.code;
        LastBody = std::move(frame.body);
        // An answered ping is cleared from LastCode and LastBody at the top of the next round.
        if (!AutoReply || LastCode != AutoReplyTrigger) return TReceived::Message;
        if (!Send(AutoReplyCode, AutoReplyText)) return TReceived::Failed;
    }
}

bool OpenTcp(const std::string& passphrase) {
    try {
        Tcp = std::make_shared<TAES_TCP>(passphrase);
        Tcp->SetAutoReply(CodeOf(TMessageId::Ping), CodeOf(TMessageId::PingAnswer), kConfirmed);
        Tcp->SetAutoReplyEnabled(true);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool CloseTcp() {
    // Aborting first makes a thread holding its own copy give up. reset only releases the global's
    // reference.
    if (Tcp) Tcp->Abort();
    Tcp.reset();
    return true;
}
