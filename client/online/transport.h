// The connection to the game servers: one TCP connection at a time, frames sealed under the
// conversation's key, the automatic answer to the server's pings, and the parameters of
// this client's identity and of its last login.
#pragma once

#include "catalogue.h"
#include "cipher.h"
#include "frame.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct TAES_TCP_PARAMS {
    std::string Host;
    uint16_t Port = 0;
    std::string LocalKey;
    std::string ClientToken;
    int32_t PlayerId = 0;
    std::string Nick;
    int32_t PackageNumber = 0;
    std::string PackageLocation;
    bool PackageInstalled = false;
    int32_t Ranking = 0;
};

class TAES_TCP {
  public:
    explicit TAES_TCP(const std::string& passphrase);
    ~TAES_TCP();
    TAES_TCP(const TAES_TCP&) = delete;
    TAES_TCP& operator=(const TAES_TCP&) = delete;

    bool AutoReply = false;
    uint8_t AutoReplyTrigger = 0;
    uint8_t AutoReplyCode = 0;
    std::string AutoReplyText;
    uint8_t LastCode = 0;
    std::string LastBody;
    TPakAES Cipher;

    // Connects to the host and port, closing a connection that stands first. Gives up after
    // the connect time-out, or at once once the connection has been aborted.
    bool Connect(const std::string& host, uint16_t port);
    // From any thread: the connection is shut, a connect, send or receive under way on
    // another thread gives up at once, and no later one starts. For the program's end.
    void Abort();
    // The key for the next frames, changed under the send lock: a frame another thread is
    // sealing meanwhile is sealed whole under the old key or the new.
    void SetKey(const std::string& key);
    bool Disconnect();
    bool Connected() const { return fd_ >= 0; }
    // One whole frame, sealed and written under the send lock, so frames from two threads
    // never mix.
    bool Send(uint8_t code, const std::string& text);
    // A message of the catalogue, built field by field; false when a value does not fit.
    bool Send(TMessageId id, std::vector<TValue> fields);
    // Blocks until a message other than a ping has been read; pings are answered on the way.
    // False for a closed or broken connection, a frame that does not open (the stream stays
    // in step and the connection open), or a negative length (the stream cannot be trusted:
    // the connection is dropped).
    // With `timeoutMs` (not negative) it gives up when no byte arrives for that long.
    bool Receive(int timeoutMs = -1);
    // Receive told apart: a message, nothing in time (a frame begun stays buffered for the
    // next call), or a failure as above.
    enum class TReceived { Message, Nothing, Failed };
    TReceived ReceiveWithin(int timeoutMs);
    void SetAutoReply(uint8_t trigger, uint8_t code, const std::string& text);
    void SetAutoReplyEnabled(bool enabled) { AutoReply = enabled; }

    static constexpr int kConnectTimeoutMs = 10000;

  private:
    void ClearLast();
    // The connection stands: nothing says the peer has closed it.
    bool StillOpen() const;
    bool WriteAll(const std::string& bytes);

    std::atomic<int> fd_{-1};
    std::atomic<bool> aborted_{false};
    TFrameReader reader_;
    std::mutex sendLock_;
};

extern TAES_TCP_PARAMS TcpParams;
// Shared: an exchange on a thread of its own holds the connection it started with, so
// closing it here never pulls it away from under that thread.
extern std::shared_ptr<TAES_TCP> Tcp;

bool OpenTcp(const std::string& passphrase);
// Aborts the connection (see TAES_TCP::Abort) and lets it go.
bool CloseTcp();
