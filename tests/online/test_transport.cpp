// The client's transport against a small real peer on 127.0.0.1: frames both ways, pings
// answered on the way, frames that do not open, a stream that cannot be trusted.
#include "frame.h"
#include "replies.h"
#include "text.h"
#include "transport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <thread>

namespace {

const std::string kKey = "room server key of the test";

// A peer that accepts connections on a free port and plays `script` on each, in a thread.
class Peer {
  public:
    using Script = std::function<void(Peer&, int fd)>;
    // Binds the loopback address with port zero, so the system picks a free port, which
    // getsockname then reads back into port. The thread serves one connection at a time and closes
    // each fd once the script returns, so the client sees the stream end when a script finishes.
    explicit Peer(Script script) : script_(std::move(script)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 4);
        socklen_t size = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        cipher.SetKey(kKey);
        thread_ = std::thread([this] {
            for (int fd; (fd = accept(listener_, nullptr, nullptr)) >= 0;) {
                script_(*this, fd);
                close(fd);
            }
        });
    }
    // Joins the thread before the members go, since destroying a joinable std::thread terminates
    // the program.
    ~Peer() { Finish(); }
    // Stops taking connections and waits for the script to end.
    void Finish() {
        // Lets a test call Finish itself and the destructor call it again: after the join the
        // thread is no longer joinable.
        if (!thread_.joinable()) return;
        // The accept loop ends only when accept fails, which follows shutting and closing the
        // listener; the join then waits for any script still running.
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }

    void Write(int fd, const std::string& bytes) {
        // MSG_NOSIGNAL makes a write to a client that already closed fail this assertion instead
        // of raising SIGPIPE; a partial write fails it as well.
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    std::string Frame(uint8_t code, const std::string& body) {
        // value() assumes encoding succeeded.
        return EncodeFrame(cipher, code, body).value();
    }
    // The next frame the client sent; code 0 and "<closed>" when it closed instead.
    TFrame Read(int fd) {
        TFrame frame;
        for (;;) {
            // Buffered bytes are tried first, so frames that arrived together in one recv come out
            // one per call without another recv. reader_ also keeps leftover bytes between calls.
            if (reader_.Next(cipher, &frame) == TFrameReader::TStatus::Frame) return frame;
            char buffer[4096];
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return {0, "<closed>"};
            reader_.Feed(buffer, static_cast<size_t>(n));
        }
    }

    uint16_t port = 0;
    TPakAES cipher;
    // Filled by scripts on the peer thread; tests read it only after Finish has joined that
    // thread.
    std::vector<TFrame> heard;
    int connections = 0;

  private:
    Script script_;
    int listener_ = -1;
    TFrameReader reader_;
    std::thread thread_;
};

std::unique_ptr<TAES_TCP> Client() {
    auto tcp = std::make_unique<TAES_TCP>("zfmg");
    tcp->Cipher.SetKey(kKey);
    // Frames with code 3 are answered with code 4 and body "c" inside the transport, as the first
    // test checks through what the peer hears.
    tcp->SetAutoReply(3, 4, "c");
    tcp->SetAutoReplyEnabled(true);
    return tcp;
}

} // namespace

TEST(Transport, PingsAreAnsweredOnTheWayAndFramesComeOneByOne) {
    Peer peer([](Peer& p, int fd) {
        p.Write(fd, p.Frame(3, "ping"));
        p.heard.push_back(p.Read(fd)); // the answer to the ping
        // Two frames in one write, then the code byte alone.
        p.Write(fd, p.Frame(9, "Ana\tol\xe1") + p.Frame(21, "c") + p.Frame(7, ""));
        // Collects frames until the client disconnects, which Read reports as code 0.
        for (TFrame f; (f = p.Read(fd)).code != 0;)
            p.heard.push_back(f);
    });
    auto tcp = Client();
    ASSERT_TRUE(tcp->Connect("127.0.0.1", peer.port));
    ASSERT_TRUE(tcp->Receive());
    EXPECT_EQ(tcp->LastCode, 9); // the ping never reaches the caller
    EXPECT_EQ(tcp->LastBody, "Ana\tol\xe1");
    ASSERT_TRUE(tcp->Receive());
    EXPECT_EQ(tcp->LastCode, 21);
    ASSERT_TRUE(tcp->Receive());
    EXPECT_EQ(tcp->LastCode, 7);
    EXPECT_EQ(tcp->LastBody, "");
    // kMaxPayload - 1 bytes still fit in a frame; one byte more is refused before anything is
    // written, so the peer hears exactly three frames.
    const std::string largest(kMaxPayload - 1, 'x');
    ASSERT_TRUE(tcp->Send(50, "c\t\x83"));
    ASSERT_TRUE(tcp->Send(9, largest));
    EXPECT_FALSE(tcp->Send(9, largest + "x")); // longer than a frame carries
    tcp->Disconnect();
    // The join comes before heard is read, so the script's pushes are complete and visible.
    peer.Finish();
    ASSERT_EQ(peer.heard.size(), 3u);
    EXPECT_EQ(peer.heard[0].code, 4);
    EXPECT_EQ(peer.heard[0].body, "c");
    EXPECT_EQ(peer.heard[1].code, 50);
    EXPECT_EQ(peer.heard[1].body, "c\t\x83");
    EXPECT_EQ(peer.heard[2].body, largest);
}

TEST(Transport, AFrameThatDoesNotOpenFailsOnceAndTheStreamGoesOn) {
    Peer peer([](Peer& p, int fd) {
        TPakAES other;
        other.SetKey("another key");
        // The frame under the other key comes first in the same write, so the client has to get
        // past it to reach the valid one.
        p.Write(fd, EncodeFrame(other, 9, "wrong key").value() + p.Frame(9, "right key"));
        // Keeps the connection open until the client goes. The client is declared after peer, so
        // it is destroyed first and this Read returns before the peer's Finish joins.
        p.Read(fd);
    });
    auto tcp = Client();
    ASSERT_TRUE(tcp->Connect("127.0.0.1", peer.port));
    EXPECT_FALSE(tcp->Receive());
    EXPECT_TRUE(tcp->Connected());
    ASSERT_TRUE(tcp->Receive());
    EXPECT_EQ(tcp->LastBody, "right key");
}

TEST(Transport, ANegativeLengthDropsTheConnection) {
    Peer peer([](Peer& p, int fd) {
        // Unlike a frame that fails to open, these two leading bytes cost the whole connection:
        // the valid frame behind them is never delivered, and Send fails afterwards.
        p.Write(fd, std::string("\x80\x10", 2) + p.Frame(9, "never read"));
        p.Read(fd);
    });
    auto tcp = Client();
    ASSERT_TRUE(tcp->Connect("127.0.0.1", peer.port));
    EXPECT_FALSE(tcp->Receive());
    EXPECT_FALSE(tcp->Connected());
    EXPECT_FALSE(tcp->Send(4, "c"));
}

TEST(Transport, AClosedConnectionFailsSendAndReceive) {
    Peer peer([](Peer& p, int fd) {
        ++p.connections;
        p.Write(fd, p.Frame(9, "bye"));
    });
    auto tcp = Client();
    ASSERT_TRUE(tcp->Connect("127.0.0.1", peer.port));
    ASSERT_TRUE(tcp->Receive());
    // The script wrote one frame and returned, so its fd was closed and the second read meets the
    // end of the stream.
    EXPECT_FALSE(tcp->Receive()); // the peer closed after its one frame
    EXPECT_FALSE(tcp->Send(4, "c"));
    // Connecting again replaces the old connection.
    ASSERT_TRUE(tcp->Connect("127.0.0.1", peer.port));
    ASSERT_TRUE(tcp->Receive());
    EXPECT_EQ(tcp->LastBody, "bye");

    Peer gone([](Peer&, int) {});
    const uint16_t port = gone.port;
    auto other = Client();
    // Connect succeeds although the script returns at once; the connection is set up before the
    // script runs.
    EXPECT_TRUE(other->Connect("127.0.0.1", port));
    // Names under .invalid never resolve. The failed attempt also leaves other disconnected,
    // though it was connected to gone just before.
    EXPECT_FALSE(other->Connect("no-such-host.invalid", 7770));
    EXPECT_FALSE(other->Connected());
}

TEST(Transport, TheLoginRepliesAreReadThroughTheCatalogue) {
    // The same leading fields are checked for every case; only the server list appended after them
    // changes.
    const std::string fields = "\xC7\tBem-vindo\tAninha\t!\t01/01/2026\t\"\tpacotes/1\t";
    const struct {
        std::string servers;
        std::vector<std::string> listed; // host port name players
    } cases[] = {
        {"alfa\t7771\tSala Principal\t'", {"alfa 7771 Sala Principal 7"}},
        {"a\t1\tA\t!\tb\t2\tB", {"a 1 A 1", "b 2 B 0"}},
        {" \r\n", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const auto reply = ReadLoginReply(fields + c.servers);
        ASSERT_TRUE(reply) << c.servers;
        EXPECT_EQ(reply->status, '\xC7');
        EXPECT_EQ(reply->text, "Bem-vindo");
        EXPECT_EQ(reply->nick, "Aninha");
        EXPECT_EQ(reply->playerId, 1);
        EXPECT_EQ(reply->packageNumber, 2);
        EXPECT_EQ(reply->packageLocation, "pacotes/1");
        std::vector<std::string> listed;
        for (const TRoomServerEntry& s : reply->servers)
            listed.push_back(s.host + " " + std::to_string(s.port) + " " + s.name + " " +
                             std::to_string(s.players));
        EXPECT_EQ(listed, c.listed) << c.servers;
    }
    // What is not the message: a number that is not one, no status at all.
    for (const std::string& bad :
         {std::string("\xC7\tx\tAna\t\x90"), fields + "alfa\tporta\tSala\t!", std::string()})
        EXPECT_FALSE(ReadLoginReply(bad)) << bad;

    const auto room = ReadRoomLoginReply("x\tConta bloqueada\tAninha\t!\t\"");
    ASSERT_TRUE(room);
    EXPECT_EQ(room->status, 'x');
    EXPECT_EQ(room->text, "Conta bloqueada");
    EXPECT_EQ(room->playerId, 1);
    EXPECT_EQ(room->ranking, 2);
    const auto registered = ReadRegisterReply("\xC7\tConta criada\t42");
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->playerId, 42);
    // A player id that is not a number makes the register reply unreadable.
    EXPECT_FALSE(ReadRegisterReply("\xC7\tConta criada\tquarenta"));
}
