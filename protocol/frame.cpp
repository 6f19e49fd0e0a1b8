#include "frame.h"

std::optional<std::string> EncodeFrame(const TPakAES& cipher, uint8_t code, const std::string& body) {
    if (body.size() + 1 > kMaxPayload) return std::nullopt;
    const std::string sealed = cipher.SealText(static_cast<char>(code) + body);
    if (sealed.empty() || sealed.size() > kMaxSealedText) return std::nullopt;
    std::string frame;
    frame.reserve(2 + sealed.size());
    frame += static_cast<char>(sealed.size() >> 8);
    frame += static_cast<char>(sealed.size() & 0xFF);
    frame += sealed;
    return frame;
}

void TFrameReader::Feed(const char* data, size_t size) {
    // What has been read is dropped before the buffer grows, so it never holds more than a
    // frame and what came with it.
    if (start_ > 0 && start_ >= buffer_.size() / 2) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(data, size);
}

TFrameReader::TStatus TFrameReader::Next(const TPakAES& cipher, TFrame* frame) {
    if (broken_) return TStatus::BadLength;
    if (Buffered() < 2) return TStatus::NeedMore;
    const auto hi = static_cast<unsigned char>(buffer_[start_]);
    const auto lo = static_cast<unsigned char>(buffer_[start_ + 1]);
    if (hi & 0x80) {
        broken_ = true;
        return TStatus::BadLength;
    }
    const size_t length = static_cast<size_t>(hi) << 8 | lo;
    if (Buffered() < 2 + length) return TStatus::NeedMore;
    const std::string sealed = buffer_.substr(start_ + 2, length);
    start_ += 2 + length;
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
    const std::optional<std::string> payload = cipher.TryOpenSealed(sealed);
    if (!payload || payload->empty()) return TStatus::Unopened;
    frame->code = static_cast<uint8_t>((*payload)[0]);
    frame->body.assign(*payload, 1);
    return TStatus::Frame;
}
