// A scripted player of ours on plain sockets, built on the protocol library: it sends what
// a test tells it, answers the server's pings, and reads frames with a time-out so that a
// server that says nothing fails the test instead of hanging it.
#pragma once

#include "catalogue.h"
#include "cipher.h"
#include "frame.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A connection to a port of this machine without Nagle's delay, from one of its loopback
// addresses (127.0.0.1 unless told); -1 when refused.
inline int ConnectLoopback(uint16_t port, const char* from = "127.0.0.1") {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, from, &a.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

class TScripted {
  public:
    TScripted() = default;
    TScripted(const TScripted&) = delete;
    TScripted& operator=(const TScripted&) = delete;
    ~TScripted() { Close(); }

    bool Connect(uint16_t port, const std::string& key, const char* from = "127.0.0.1") {
        Close();
        cipher_.SetKey(key);
        reader_ = TFrameReader();
        fd_ = ConnectLoopback(port, from);
        return fd_ >= 0;
    }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    int Fd() const { return fd_; }

    bool Send(TMessageId id, std::vector<TValue> fields, std::vector<std::vector<TValue>> groups = {}) {
        const auto body = BuildBody({id, std::move(fields), std::move(groups)});
        return body && SendRaw(CodeOf(id), *body);
    }
    bool SendRaw(uint8_t code, const std::string& body) { return Write(FrameOf(code, body)); }
    std::string FrameOf(uint8_t code, const std::string& body) const {
        return EncodeFrame(cipher_, code, body).value_or("");
    }
    bool Write(const std::string& bytes) {
        size_t done = 0;
        while (fd_ >= 0 && done < bytes.size()) {
            const ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return done == bytes.size();
    }

    // The next frame other than a ping (answered on the way); nothing when the connection
    // closes, breaks or stays silent for `timeoutMs`.
    std::optional<TFrame> Next(int timeoutMs = 5000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            TFrame frame;
            const auto status = reader_.Next(cipher_, &frame);
            if (status == TFrameReader::TStatus::Frame) {
                if (frame.code == CodeOf(TMessageId::Ping)) {
                    SendRaw(CodeOf(TMessageId::PingAnswer), "c");
                    ++pings;
                    continue;
                }
                return frame;
            }
            if (status != TFrameReader::TStatus::NeedMore || fd_ < 0) return std::nullopt;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  until - std::chrono::steady_clock::now())
                                  .count();
            pollfd p{fd_, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
            char buffer[16384];
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closedByPeer = true;
                Close();
                return std::nullopt;
            }
            reader_.Feed(buffer, static_cast<size_t>(n));
        }
    }

    // Frames up to the first of the message's code, read as that message; the names of the
    // ones passed over on the way are added to `passed`.
    std::optional<TMessage> Await(TMessageId id, int timeoutMs = 5000) {
        const uint8_t code = CodeOf(id);
        while (auto frame = Next(timeoutMs)) {
            if (frame->code == code) return ReadBody(id, frame->body, false);
            const auto notice = NoticeByCode(frame->code);
            passed.push_back(notice ? Spec(*notice).name : std::to_string(frame->code));
        }
        return std::nullopt;
    }

    // Nothing arrives for `timeoutMs` (the connection stays open).
    bool Quiet(int timeoutMs) {
        const auto frame = Next(timeoutMs);
        if (frame) passed.push_back(std::to_string(frame->code));
        return !frame && fd_ >= 0;
    }

    // The server closed the connection within `timeoutMs`; frames before are passed over.
    bool ClosedWithin(int timeoutMs) {
        while (Next(timeoutMs)) {
        }
        return closedByPeer;
    }

    std::vector<std::string> passed;
    int pings = 0;
    bool closedByPeer = false;

  private:
    int fd_ = -1;
    TPakAES cipher_;
    TFrameReader reader_;
};
