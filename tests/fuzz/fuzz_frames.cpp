// A byte stream from a peer, in pieces of the sizes its first bytes say: the frame reader,
// then every message reader of the catalogue on each body that opens, strict and not.
#include "catalogue.h"
#include "frame.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const TPakAES* cipher = [] {
        auto* c = new TPakAES;
        c->SetKey("fuzz key of the room server");
        return c;
    }();
    if (size < 2) return 0;
    const size_t piece = 1 + data[0] % 64;
    const std::string stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    TFrameReader reader;
    std::vector<std::string> bodies{stream}; // the raw bytes also stand for a body
    for (size_t at = 0; at < stream.size(); at += piece) {
        reader.Feed(stream.substr(at, piece));
        TFrame frame;
        for (auto status = reader.Next(*cipher, &frame);
             status != TFrameReader::TStatus::NeedMore && status != TFrameReader::TStatus::BadLength;
             status = reader.Next(*cipher, &frame))
            if (status == TFrameReader::TStatus::Frame) bodies.push_back(frame.body);
    }
    for (const std::string& body : bodies)
        for (const auto& spec : Catalogue())
            for (const bool strict : {false, true})
                if (const auto message = ReadBody(spec.id, body, strict)) BuildBody(*message);
    return 0;
}
