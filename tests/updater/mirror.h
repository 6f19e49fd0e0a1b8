// A real HTTP mirror on 127.0.0.1 for the updater's tests: serves a folder, wants the
// mirrors' Basic authentication, and can be told to be slow, to fail a file a number of
// times, or to break a file off in the middle; or, as a hostile one, to send a path without
// end, to drip it, or to redirect it.
#pragma once
#include <httplib.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

class TMirror {
  public:
    explicit TMirror(std::filesystem::path root, int delayMs = 0)
        : root_(std::move(root)), delayMs_(delayMs) {
        server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            Serve(request, response);
        });
        // One request per connection, so stopping never waits for an idle kept-alive one.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TMirror() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int Port() const { return port_; }

    // The next `times` requests of the path are answered with that status.
    void Fail(const std::string& path, int times, int status = 500) {
        std::lock_guard lock(mutex_);
        failures_[path] = {times, status};
    }
    // The next request of the path gets half the file, then the connection closes.
    void Cut(const std::string& path) {
        std::lock_guard lock(mutex_);
        cuts_[path] = true;
    }
    // The path is answered compressed ("Content-Encoding: deflate") to a client that offers it.
    void Deflate(const std::string& path) {
        std::lock_guard lock(mutex_);
        deflated_.insert(path);
    }
    // The path is answered without end (chunked, no length), or dripped a few bytes at a time.
    void Endless(const std::string& path) {
        std::lock_guard lock(mutex_);
        endless_[path] = false;
    }
    void Drip(const std::string& path) {
        std::lock_guard lock(mutex_);
        endless_[path] = true;
    }
    // The path's bytes are sent a few at a time, just above the speed floor, without end
    // in sight for a client that waits for them all.
    void Trickle(const std::string& path) {
        std::lock_guard lock(mutex_);
        trickled_.insert(path);
    }
    // The path is answered "302 Found" to `location`.
    void Redirect(const std::string& path, const std::string& location) {
        std::lock_guard lock(mutex_);
        redirects_[path] = location;
    }
    struct TRequest {
        std::string path, version, authorization, userAgent, acceptEncoding, proxyAuthorization;
    };
    std::vector<TRequest> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    int Count(const std::string& path) const {
        int n = 0;
        for (const auto& r : Requests())
            n += r.path == path;
        return n;
    }

  private:
    void Serve(const httplib::Request& request, httplib::Response& response) {
        bool cut = false, deflate = false, trickle = false;
        int status = 0;
        std::optional<bool> endless;
        std::string redirect;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back({request.path, request.version, request.get_header_value("Authorization"),
                                 request.get_header_value("User-Agent"),
                                 request.get_header_value("Accept-Encoding"),
                                 request.get_header_value("Proxy-Authorization")});
            auto failure = failures_.find(request.path);
            if (failure != failures_.end() && failure->second.first > 0) {
                --failure->second.first;
                status = failure->second.second;
            }
            cut = cuts_.erase(request.path) > 0;
            trickle = trickled_.count(request.path) > 0;
            if (auto e = endless_.find(request.path); e != endless_.end()) endless = e->second;
            if (auto r = redirects_.find(request.path); r != redirects_.end()) redirect = r->second;
            deflate = deflated_.count(request.path) > 0 &&
                      request.get_header_value("Accept-Encoding").find("deflate") != std::string::npos;
        }
        if (delayMs_) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
        // "mossgate:vorth", the mirrors' default credentials.
        if (request.get_header_value("Authorization") != "Basic bW9zc2dhdGU6dm9ydGg=") {
            response.status = 401;
            response.set_header("WWW-Authenticate", "Basic realm=\"mirror\"");
            return;
        }
        if (!redirect.empty()) {
            response.status = 302;
            response.set_header("Location", redirect);
            return;
        }
        if (endless) {
            const bool drip = *endless;
            response.set_chunked_content_provider(
                "application/octet-stream", [this, drip](size_t, httplib::DataSink& sink) {
                    const std::string chunk(drip ? 100 : 64 * 1024, 'x');
                    if (drip) std::this_thread::sleep_for(std::chrono::milliseconds(500));
                    return !stopping_ && sink.write(chunk.data(), chunk.size());
                });
            return;
        }
        if (status) {
            response.status = status;
            response.set_content("failure page", "text/plain");
            return;
        }
        const std::filesystem::path file = root_ / request.path.substr(1);
        if (request.path.find("..") != std::string::npos || !std::filesystem::is_regular_file(file)) {
            response.status = 404;
            response.set_content("not here", "text/plain");
            return;
        }
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        auto body = std::make_shared<std::string>(bytes.str());
        if (deflate) {
            uLongf size = compressBound(static_cast<uLong>(body->size()));
            std::string packed(size, '\0');
            compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                      reinterpret_cast<const Bytef*>(body->data()), static_cast<uLong>(body->size()), 9);
            packed.resize(size);
            response.set_header("Content-Encoding", "deflate");
            *body = packed;
        }
        if (trickle) {
            response.set_content_provider(body->size(), "application/octet-stream",
                                          [this, body](size_t offset, size_t, httplib::DataSink& sink) {
                                              std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                              const size_t n = std::min<size_t>(40, body->size() - offset);
                                              return !stopping_ && sink.write(body->data() + offset, n);
                                          });
            return;
        }
        if (!cut) {
            response.set_content(*body, "application/octet-stream");
            return;
        }
        response.set_content_provider(body->size(), "application/octet-stream",
                                      [body](size_t, size_t, httplib::DataSink& sink) {
                                          sink.write(body->data(), body->size() / 2);
                                          return false;
                                      });
    }

    std::filesystem::path root_;
    int delayMs_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, std::pair<int, int>> failures_;
    std::map<std::string, bool> cuts_;
    std::set<std::string> deflated_, trickled_;
    std::map<std::string, bool> endless_; // true: dripped
    std::map<std::string, std::string> redirects_;
    std::atomic<bool> stopping_{false};
    std::vector<TRequest> requests_;
};
