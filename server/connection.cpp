/*
 * Runs one client's TCP connection on its own strand. Start begins a read loop that passes the
 * socket's bytes to a frame reader, checks each decoded frame against a rate allowance and hands
 * it to the handler. Sends queue encoded frames and write them one after another. Errors, overfull
 * queues, the deadline timer and the public closes all end in Shut, which tells the handler.
 * TAddressLimit gives out counted places that a connection holds through Keep.
 */
#include "connection.h"

#include "serverlog.h"

// The returned pointer points at the limit itself with a deleter that only gives the place back,
// so nothing is freed when its last copy goes; the limit must outlive every place it has given
// out. With perAddress 64, a 65th connection from one address is refused while the other 64 are
// held.
std::shared_ptr<void> TAddressLimit::Take(const std::string& address, std::string* why) {
    std::lock_guard<std::mutex> lock(lock_);
    if (all_ >= total_) {
        *why = "the server holds all the connections it may";
        return nullptr;
    }
    const auto found = open_.find(address);
    if (found != open_.end() && found->second >= perAddress_) {
        *why = "too many connections from that address";
        return nullptr;
    }
    ++open_[address];
    ++all_;
    return std::shared_ptr<void>(this, [this, address](void*) {
        std::lock_guard<std::mutex> lock(lock_);
        --all_;
        // An address is erased when its count reaches zero, so the map holds only addresses with
        // open connections.
        if (--open_[address] == 0) open_.erase(address);
    });
}

TConnection::TConnection(asio::ip::tcp::socket socket, const std::string& key, TFrameHandler& handler,
                         TConnectionLimits limits)
    : socket_(std::move(socket)), strand_(asio::make_strand(socket_.get_executor())), handler_(handler),
      deadline_(strand_), limits_(limits), allowance_(3.0 * limits.framesPerSecond) {
    cipher_.SetKey(key);
    std::error_code ec;
    const auto endpoint = socket_.remote_endpoint(ec);
    // A peer whose endpoint cannot be read is named "?"; Address then also returns "?", since
    // rfind finds no colon.
    peer_ = ec ? "?" : endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
    // Small frames go out at once instead of being held back to be joined with others; a failure
    // to set this is ignored.
    socket_.set_option(asio::ip::tcp::no_delay(true), ec);
}

void TConnection::Start() {
    asio::post(strand_, [self = shared_from_this()] { self->ReadMore(); });
}

void TConnection::ReadMore() {
    socket_.async_read_some(
        asio::buffer(buffer_),
        asio::bind_executor(strand_, [self = shared_from_this()](std::error_code ec, size_t n) {
            // Each read continuation holds a shared pointer to the connection, which keeps it
            // alive while a read is outstanding; an error, or an earlier close, ends the loop
            // through Shut.
            if (ec || self->closed_) return self->Shut();
            self->lastHeard_ = std::chrono::steady_clock::now();
            // One read may hold part of a frame or several frames; the reader keeps any incomplete
            // tail until later reads complete it.
            self->reader_.Feed(self->buffer_.data(), n);
            TFrame frame;
            for (;;) {
                const auto status = self->reader_.Next(self->cipher_, &frame);
                if (status == TFrameReader::TStatus::NeedMore) break;
                // A length outside the protocol or a frame under another key: the peer does
                // not speak our protocol, and nothing it sends can be trusted any more.
                if (status != TFrameReader::TStatus::Frame) return self->Shut();
                if (!self->WithinRate()) {
                    ServerLog(self->peer_ + " sends faster than allowed; disconnected");
                    return self->Shut();
                }
                // Counted before the handler runs, so FramesRead includes the frame being handled.
                ++self->framesRead_;
                self->handler_.OnFrame(self, frame);
                // Once the connection is closed, the frames left from this read are not handed on
                // and no new read begins.
                if (self->closed_) return;
            }
            // The next read starts only after every complete frame has been handled, so frames
            // reach the handler one at a time and in order.
            self->ReadMore();
        }));
}

void TConnection::Send(uint8_t code, const std::string& body) {
    if (auto frame = EncodeFrame(cipher_, code, body)) SendFrame(std::move(*frame));
}

void TConnection::SendFrame(std::string frame) {
    asio::post(strand_, [self = shared_from_this(), frame = std::move(frame)]() mutable {
        if (self->closed_) return;
        // A peer that does not read would have the server keep everything for it.
        if (self->outBytes_ + frame.size() > self->limits_.queuedBytes) {
            ServerLog(self->peer_ + " does not read what it is sent; disconnected");
            return self->Shut();
        }
        self->outBytes_ += frame.size();
        self->out_.push_back(std::move(frame));
        // Only the frame that makes the queue non-empty starts a write; otherwise a write is
        // already under way and WriteNext reaches this frame later.
        if (self->out_.size() == 1) self->WriteNext();
    });
}

void TConnection::WriteNext() {
    if (out_.empty()) {
        writingSince_ = 0;
        // The end of the queue is where a CloseAfterSending request closes the connection.
        if (closeWhenSent_) Shut();
        return;
    }
    // Stored as raw ticks in an atomic so that WriteWaiting can read it from another thread; 0
    // means no write is waiting.
    writingSince_ = std::chrono::steady_clock::now().time_since_epoch().count();
    // The buffer points into the front string of the deque. That string stays in place while
    // frames are pushed behind it, and it is popped only after its write completes.
    asio::async_write(socket_, asio::buffer(out_.front()),
                      asio::bind_executor(strand_, [self = shared_from_this()](std::error_code ec, size_t) {
                          if (ec) return self->Shut();
                          self->outBytes_ -= self->out_.front().size();
                          self->out_.pop_front();
                          self->WriteNext();
                      }));
}

std::chrono::steady_clock::duration
TConnection::WriteWaiting(std::chrono::steady_clock::time_point now) const {
    const int64_t since = writingSince_;
    if (since == 0) return {};
    // Rebuilds the start time from its ticks: a write that began at tick T is reported as now
    // minus T.
    return now - std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(since));
}

void TConnection::CloseAfter(std::chrono::steady_clock::duration time) {
    asio::post(strand_, [self = shared_from_this(), time] {
        // Setting a new expiry cancels any earlier wait, whose handler then gets an error and does
        // nothing, so only the latest CloseAfter counts.
        self->deadline_.expires_after(time);
        self->deadline_.async_wait([self](std::error_code ec) {
            if (!ec) self->Shut();
        });
    });
}

void TConnection::Settled() {
    asio::post(strand_, [self = shared_from_this()] { self->deadline_.cancel(); });
}

void TConnection::CloseAfterSending() {
    asio::post(strand_, [self = shared_from_this()] {
        self->closeWhenSent_ = true;
        // With nothing queued, no write will finish and trigger the close, so it closes now.
        if (self->out_.empty()) self->Shut();
    });
}

void TConnection::Close() {
    asio::post(strand_, [self = shared_from_this()] { self->Shut(); });
}

void TConnection::Shut() {
    // Shut can be reached from read and write errors, the timer, the limits and the public closes;
    // the flag makes it run once, so OnClosed is called once per connection.
    if (closed_) return;
    closed_ = true;
    writingSince_ = 0;
    deadline_.cancel();
    std::error_code ec;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    socket_.close(ec);
    handler_.OnClosed(shared_from_this());
}

std::string TConnection::Address() const {
    // Cuts at the last colon so that an IPv6 peer such as "::1:5000" keeps its own colons and
    // gives "::1".
    return peer_.substr(0, peer_.rfind(':'));
}

bool TConnection::WithinRate() {
    const int perSecond = limits_.framesPerSecond;
    if (perSecond <= 0) return true;
    const auto now = std::chrono::steady_clock::now();
    // The allowance refills by framesPerSecond for every second since the last frame, up to three
    // seconds' worth, and each frame spends one. At 20 a second it starts at 60, so 60 frames sent
    // at once pass and a 61st in the same instant is refused; a steady 20 a second never runs out.
    const double seconds = std::chrono::duration<double>(now - lastFrame_).count();
    lastFrame_ = now;
    allowance_ = std::min(3.0 * perSecond, allowance_ + seconds * perSecond);
    if (allowance_ < 1.0) return false;
    allowance_ -= 1.0;
    return true;
}
