// Frames on the wire: a two-byte length (signed, most significant byte first) and the sealed
// text of the payload, which is a code byte and a body. A reader takes the byte stream in
// whatever pieces it arrives and gives the frames back one by one.
#pragma once

#include "cipher.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

constexpr size_t kMaxSealedText = 32767; // the largest length the prefix can carry
constexpr size_t kMaxPayload = 24555;    // code byte and body; seals to at most 32764

struct TFrame {
    uint8_t code = 0;
    std::string body;
};

// The whole frame for the code and body; nothing when the payload is longer than a frame
// can carry.
std::optional<std::string> EncodeFrame(const TPakAES& cipher, uint8_t code, const std::string& body);

class TFrameReader {
  public:
    enum class TStatus {
        Frame,    // a frame was read
        NeedMore, // the next frame has not arrived whole yet
        Unopened, // a frame arrived that does not open (another key, damaged, empty); it is
                  // consumed, so the stream stays in step
        BadLength // a negative length: the stream cannot be trusted any more, and every
                  // later call says so too
    };

    void Feed(const char* data, size_t size);
    void Feed(const std::string& bytes) { Feed(bytes.data(), bytes.size()); }
    TStatus Next(const TPakAES& cipher, TFrame* frame);
    // Bytes held that belong to frames not yet read.
    size_t Buffered() const { return buffer_.size() - start_; }

  private:
    std::string buffer_;
    size_t start_ = 0;
    bool broken_ = false;
};
