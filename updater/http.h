// Every request of the updater: an HTTP/1.0 GET with the mirrors' headers and credentials,
// through the proxy when one is set, the body stored as the mirror holds it (an answer the
// server compressed is stored uncompressed). Nothing a mirror sends is taken without a
// limit: each body has a cap (counted after decompression), a transfer slower than a floor
// is dropped, redirects are few and only to HTTP, and a failed fetch leaves no file.
#pragma once
#include <functional>
#include <string>

struct TProxy {
    std::string Server; // empty: a direct connection
    int Port = 0;
    bool Authenticate = false;
    std::string User, Password;
};

enum class TDownload {
    Done,
    NotFound,   // the server answered 404: asking again will not help
    Cancelled,  // the stop button
    LocalError, // the local file cannot be written
    Refused,    // the mirror sent what is not taken (more than the cap, a redirect loop, a
                // redirect to another scheme)
    Failed,     // a few attempts in a row failed (refused connections, 5xx answers, stalls,
                // a transfer past its deadline): the mirror is not to be waited for
};

// The most a body may hold when the caller names no cap.
constexpr long long kAnyFileCap = 1LL << 30;

class THttpClient {
  public:
    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    TProxy Proxy;
    std::string User, Password; // Basic authentication, sent with every request
    // Told the bytes received and announced (0 when the server did not say) as they come.
    std::function<void(long long received, long long total)> Progress;
    // Called often while a request waits, so the window stays responsive; also between attempts.
    std::function<void()> KeepResponsive;
    // Waits that long while keeping the window responsive (the pause between attempts).
    std::function<void(int ms)> Wait;
    // Read before every attempt and while one runs: the stop button.
    std::function<bool()> CancelRequested;
    // The last failure, for the log.
    std::string LastError;
    // How long a transfer may stay under the floor (a test shortens it).
    long StallSeconds = 30;
    // Every attempt has a deadline: this many seconds, and one more for each
    // `kDeadlineBytesPerSecond` of what is expected (a test shortens it).
    long DeadlineSeconds = 30;
    static constexpr long long kDeadlineBytesPerSecond = 4096;
    // How many attempts a download makes before it gives the mirror up.
    static constexpr int kMostAttempts = 3;

    // Fetches the address into the file, trying again after a failure but a 404 or a
    // cancel, a few times, with a short pause that grows between attempts. Each attempt
    // starts the file afresh, so an interrupted one leaves nothing in front of the next.
    // At most `maxBytes` are taken; `expectedBytes` (0: as many as `maxBytes`) sets the
    // deadline of each attempt.
    TDownload DownloadFile(const std::string& address, const std::string& fileName,
                           long long maxBytes = kAnyFileCap, long long expectedBytes = 0);
    // One attempt only; the file is replaced only when it succeeds.
    bool FetchOnce(const std::string& address, const std::string& fileName, long long maxBytes = kAnyFileCap);
    // Drops the kept-alive connection.
    void Disconnect();

  private:
    enum class TAttempt { Done, NotFound, Failed, Stalled, Refused, Cancelled, LocalError };
    TAttempt Attempt(const std::string& address, int fd, long long maxBytes, long long expectedBytes);
    void* curl_ = nullptr;
    bool cancelled_ = false;
    friend struct THttpCallbacks;
};

// Spaces in an address written as "%20".
std::string EncodeSpaces(const std::string& address);
