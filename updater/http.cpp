/*
 * Wraps one libcurl easy handle per THttpClient. DownloadFile and FetchOnce open the local file
 * and call Attempt, which resets the handle, sets every option afresh, runs the transfer and turns
 * the outcome into a TAttempt; DownloadFile repeats this with growing pauses. THttpCallbacks
 * carries each attempt's state into libcurl's write and progress callbacks, which write the body
 * to the descriptor, enforce the cap, report progress and poll for a cancel. cancelled_ is set by
 * the progress callback, read by Attempt, and cleared when a download starts.
 */
#include "http.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr long kConnectTimeoutMs = 5000;
// A transfer slower than the floor for `StallSeconds` is dropped, like one past its deadline.
constexpr long kFloorBytesPerSecond = 256;
constexpr long kRedirects = 5;
// The pause doubles after each failure and is capped: 100 ms, then 200 ms. With kMostAttempts at
// 3, only those two pauses are ever waited.
constexpr int kFirstPauseMs = 100, kLongestPauseMs = 2000;

// Built once as a function-local static on the first client's construction, so libcurl's global
// setup runs once and its cleanup at program exit.
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

using SList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

} // namespace

struct THttpCallbacks {
    THttpClient* client;
    int fd;
    long long limit;
    long long written = 0;
    bool writeFailed = false, tooLarge = false;

    // Returning anything but `bytes` makes libcurl stop the transfer with a write error. Attempt
    // then reads writeFailed or tooLarge to tell why.
    static size_t Write(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<THttpCallbacks*>(user);
        long status = 0;
        curl_easy_getinfo(static_cast<CURL*>(self->client->curl_), CURLINFO_RESPONSE_CODE, &status);
        const size_t bytes = size * count;
        // An error page is swallowed rather than written, so the transfer continues to its status
        // line and the file stays empty. Attempt maps the status afterwards.
        if (status >= 400) return bytes; // an error page is not the file
        // The cap is checked before writing. For example, with a limit of 1000, 900 bytes written
        // and a 200-byte chunk, nothing of the chunk is written and the transfer stops.
        if (self->written + static_cast<long long>(bytes) > self->limit) {
            self->tooLarge = true;
            return 0;
        }
        self->written += static_cast<long long>(bytes);
        // write() may take fewer bytes than offered, so the loop continues until the whole chunk
        // is on disk.
        for (size_t done = 0; done < bytes;) {
            const ssize_t n = ::write(self->fd, data + done, bytes - done);
            if (n <= 0) {
                self->writeFailed = true;
                return 0;
            }
            done += static_cast<size_t>(n);
        }
        return bytes;
    }

    // A non-zero return aborts the transfer. Progress is reported only for non-error answers and
    // only once something is known. KeepResponsive runs on every call.
    static int Transfer(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
        auto* self = static_cast<THttpCallbacks*>(user);
        THttpClient& client = *self->client;
        long status = 0;
        curl_easy_getinfo(static_cast<CURL*>(client.curl_), CURLINFO_RESPONSE_CODE, &status);
        if (client.Progress && status < 400 && (received > 0 || total > 0)) client.Progress(received, total);
        if (client.KeepResponsive) client.KeepResponsive();
        if (client.CancelRequested && client.CancelRequested()) {
            client.cancelled_ = true;
            return 1;
        }
        return 0;
    }
};

THttpClient::THttpClient() {
    static CurlGlobal global;
    curl_ = curl_easy_init();
}

THttpClient::~THttpClient() {
    curl_easy_cleanup(static_cast<CURL*>(curl_));
}

// Cleaning up the handle drops its kept-alive connections. If the new handle cannot be created,
// curl_ is null and the next Attempt fails.
void THttpClient::Disconnect() {
    curl_easy_cleanup(static_cast<CURL*>(curl_));
    curl_ = curl_easy_init();
}

// Only spaces are encoded; every other character passes through unchanged, e.g. "a b.zip" becomes
// "a%20b.zip".
std::string EncodeSpaces(const std::string& address) {
    std::string encoded;
    for (char c : address)
        encoded += c == ' ' ? std::string("%20") : std::string(1, c);
    return encoded;
}

THttpClient::TAttempt THttpClient::Attempt(const std::string& address, int fd, long long maxBytes,
                                           long long expectedBytes) {
    CURL* curl = static_cast<CURL*>(curl_);
    if (!curl) {
        LastError = "the HTTP library could not start";
        return TAttempt::Failed;
    }
    // Each attempt starts from an empty file at offset 0, so a retry overwrites what a failed
    // attempt left.
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
        LastError = "the local file cannot be written";
        return TAttempt::LocalError;
    }
    // Clears the options of the previous attempt while keeping the handle's open connections for
    // reuse.
    curl_easy_reset(curl);
    // Lives on the stack for this call only; libcurl holds its address just during
    // curl_easy_perform.
    THttpCallbacks callbacks{this, fd, maxBytes};
    SList headers(nullptr, curl_slist_free_all);
    for (const char* header : {"Cache-Control: no-cache", "Pragma: no-cache", "Connection: Keep-Alive",
                               "Proxy-Connection: Keep-Alive", "Accept: text/html, */*"})
        headers.reset(curl_slist_append(headers.release(), header));
    const std::string url = EncodeSpaces(address);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    // Both the first request and every redirect are limited to http and https. A redirect
    // elsewhere ends as CURLE_UNSUPPORTED_PROTOCOL, which becomes Refused.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kRedirects);
    // Stops early when the server announces a larger length. Bodies that do not announce one are
    // caught by the write callback.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    // An empty cookie file turns libcurl's cookie engine on without loading anything, so cookies
    // set during redirects are sent back within this transfer.
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    // A transfer below 256 bytes per second for StallSeconds ends with CURLE_OPERATION_TIMEDOUT,
    // which becomes Stalled.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kFloorBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, StallSeconds);
    // A mirror that keeps just above the floor still ends in time.
    const long long expected = expectedBytes > 0 ? std::min(expectedBytes, maxBytes) : maxBytes;
    // The deadline is DeadlineSeconds plus expected / 4096, capped at a day. For 1,048,576
    // expected bytes: 30 + 256 = 286 s = 286,000 ms. With no expected size and the 1 GiB cap: 30 +
    // 262,144 s, which the cap cuts to 86,400,000 ms.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(std::min<long long>(
                         (DeadlineSeconds + expected / kDeadlineBytesPerSecond) * 1000, 24LL * 3600 * 1000)));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    // Offered as the mirrors expect it, and undone when a server takes it up: the file is
    // what the mirror holds, not its compressed form.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)");
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(curl, CURLOPT_USERNAME, User.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, Password.c_str());
    // The credentials go to the mirror asked, not to wherever it redirects.
    curl_easy_setopt(curl, CURLOPT_UNRESTRICTED_AUTH, 0L);
    // An empty string here makes libcurl use no proxy at all, including any from the environment.
    curl_easy_setopt(curl, CURLOPT_PROXY, Proxy.Server.c_str());
    if (!Proxy.Server.empty()) {
        curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(Proxy.Port));
        if (Proxy.Authenticate) {
            curl_easy_setopt(curl, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, Proxy.User.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, Proxy.Password.c_str());
        }
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &THttpCallbacks::Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &callbacks);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &THttpCallbacks::Transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &callbacks);
    // Keeps libcurl from using signals for its timeouts.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Checked in this order because the callbacks' aborts also show up as curl errors: a write
    // failure first, then a cancel, then the cap, before the generic codes.
    if (callbacks.writeFailed) {
        LastError = "the local file cannot be written";
        return TAttempt::LocalError;
    }
    if (cancelled_) return TAttempt::Cancelled;
    if (callbacks.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        LastError = "more than " + std::to_string(maxBytes) + " bytes";
        return TAttempt::Refused;
    }
    if (code == CURLE_TOO_MANY_REDIRECTS || code == CURLE_UNSUPPORTED_PROTOCOL) {
        LastError = curl_easy_strerror(code);
        return TAttempt::Refused;
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
        LastError = curl_easy_strerror(code);
        return TAttempt::Stalled;
    }
    if (code != CURLE_OK) {
        LastError = curl_easy_strerror(code);
        return TAttempt::Failed;
    }
    // Status is examined only after a clean transfer. A 404 is kept apart so DownloadFile stops
    // asking, while any other status outside 2xx is Failed and may be retried.
    if (status == 404) {
        LastError = "HTTP/1.0 404 Not Found";
        return TAttempt::NotFound;
    }
    if (status < 200 || status >= 300) {
        LastError = "HTTP status " + std::to_string(status);
        return TAttempt::Failed;
    }
    return TAttempt::Done;
}

TDownload THttpClient::DownloadFile(const std::string& address, const std::string& fileName,
                                    long long maxBytes, long long expectedBytes) {
    // O_NOFOLLOW refuses to open the path if it is a symbolic link.
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        LastError = "cannot create " + fileName + ": " + std::strerror(errno);
        return TDownload::LocalError;
    }
    cancelled_ = false;
    // Starts as Cancelled, so leaving on the cancel check, or through an attempt that returned
    // Cancelled, keeps that result.
    TDownload result = TDownload::Cancelled;
    for (int attempts = 1, pause = kFirstPauseMs;; ++attempts, pause = std::min(pause * 2, kLongestPauseMs)) {
        if (CancelRequested && CancelRequested()) break;
        const TAttempt attempt = Attempt(address, fd, maxBytes, expectedBytes);
        if (attempt == TAttempt::Done) result = TDownload::Done;
        if (attempt == TAttempt::NotFound) result = TDownload::NotFound;
        if (attempt == TAttempt::LocalError) result = TDownload::LocalError;
        if (attempt == TAttempt::Refused) result = TDownload::Refused;
        // Only Failed and Stalled are retried. For example, Failed, Stalled and Failed in a row
        // give TDownload::Failed after pauses of 100 and 200 ms; a Done on the second attempt ends
        // the loop at once.
        const bool failed = attempt == TAttempt::Failed || attempt == TAttempt::Stalled;
        if (failed && attempts >= kMostAttempts) result = TDownload::Failed;
        if (!failed || attempts >= kMostAttempts) break;
        if (Wait) Wait(pause);
    }
    // A failed close turns only a success into an error, since buffered data may not have reached
    // the disk.
    if (::close(fd) != 0 && result == TDownload::Done) {
        LastError = "cannot write " + fileName;
        result = TDownload::LocalError;
    }
    if (result != TDownload::Done) std::remove(fileName.c_str()); // nothing half fetched stays
    return result;
}

bool THttpClient::FetchOnce(const std::string& address, const std::string& fileName, long long maxBytes) {
    // The body goes to a ".part" file renamed over `fileName` only on success, so an older copy
    // survives a failed fetch. There is no retry.
    const std::string partial = fileName + ".part";
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        LastError = "cannot create " + partial;
        return false;
    }
    cancelled_ = false;
    const bool fetched = Attempt(address, fd, maxBytes, 0) == TAttempt::Done; // the stop button ends it too
    const bool closed = ::close(fd) == 0;
    if (fetched && closed && std::rename(partial.c_str(), fileName.c_str()) == 0) return true;
    std::remove(partial.c_str());
    return false;
}
