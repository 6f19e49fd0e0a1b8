// Downloads from a real HTTP mirror on 127.0.0.1: what every request carries, and the
// retries: a failing answer is asked again after a growing pause until it succeeds, a 404
// ends at once, and only the stop button ends a mirror that refuses connections.
#include "filebytes.h"
#include "http.h"
#include "updater/mirror.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class Download : public testing::Test {
  protected:
    void SetUp() override {
        root = fs::path(testing::TempDir()) / ("download-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "mirror" / "quibo");
        std::mt19937 random(5);
        body.resize(300 * 1024);
        for (char& c : body)
            c = static_cast<char>(random());
        std::ofstream(root / "mirror" / "quibo" / "_fundo.jpg", std::ios::binary) << body;
        http.User = "mossgate";
        http.Password = "vorth";
        http.Wait = [this](int ms) { pauses.push_back(ms); };
    }
    fs::path root;
    std::string body;
    THttpClient http;
    std::vector<int> pauses;
};

TEST_F(Download, EveryRequestCarriesTheMirrorsHeadersAndCredentials) {
    TMirror mirror(root / "mirror");
    long long lastReceived = 0, lastTotal = 0;
    http.Progress = [&](long long received, long long total) {
        EXPECT_GE(received, lastReceived);
        lastReceived = received;
        lastTotal = total;
    };
    const fs::path file = root / "_fundo.jpg";
    ASSERT_EQ(http.DownloadFile(mirror.Base() + "/quibo/_fundo.jpg", file), TDownload::Done);
    EXPECT_EQ(ReadAll(file), body);
    EXPECT_EQ(lastReceived, static_cast<long long>(body.size()));
    EXPECT_EQ(lastTotal, static_cast<long long>(body.size()));
    const auto requests = mirror.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].version, "HTTP/1.0");
    EXPECT_EQ(requests[0].userAgent, "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(requests[0].acceptEncoding, "gzip, deflate");

    http.Progress = nullptr;
    // Spaces are sent as %20; the mirror finds the file by its decoded name.
    fs::copy_file(root / "mirror" / "quibo" / "_fundo.jpg", root / "mirror" / "quibo" / "a b.jpg");
    EXPECT_EQ(http.DownloadFile(mirror.Base() + "/quibo/a b.jpg", root / "ab.jpg"), TDownload::Done);
    EXPECT_EQ(ReadAll(root / "ab.jpg"), body);
}

TEST_F(Download, ACompressedAnswerIsStoredAsTheFileItself) {
    TMirror mirror(root / "mirror");
    const std::string news = std::string(2000, 'n') + "\r\nNovidades da versão 102\r\n";
    std::ofstream(root / "mirror" / "news_quibo.txt", std::ios::binary) << news;
    mirror.Deflate("/news_quibo.txt");
    mirror.Deflate("/quibo/_fundo.jpg");
    EXPECT_TRUE(http.FetchOnce(mirror.Base() + "/news_quibo.txt", root / "web_news.txt"));
    EXPECT_EQ(ReadAll(root / "web_news.txt"), news);
    EXPECT_EQ(http.DownloadFile(mirror.Base() + "/quibo/_fundo.jpg", root / "_fundo.jpg"), TDownload::Done);
    EXPECT_TRUE(ReadAll(root / "_fundo.jpg") == body) << "the picture is stored as the mirror sent it";
    for (const auto& request : mirror.Requests())
        EXPECT_EQ(request.acceptEncoding, "gzip, deflate");
}

TEST_F(Download, FailuresAreAskedAgainAFewTimes) {
    const struct {
        const char* name;
        int failures, status;
        bool cut;
        TDownload result;
        int requests;
    } cases[] = {
        {"two 500 answers, then the file", 2, 500, false, TDownload::Done, 3},
        {"three 500 answers: the mirror is given up", 3, 500, false, TDownload::Failed, 3},
        {"a 503 answer, then the file", 1, 503, false, TDownload::Done, 2},
        {"broken off in the middle, then the file", 0, 0, true, TDownload::Done, 2},
        {"a 404 ends at once", 1, 404, false, TDownload::NotFound, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMirror mirror(root / "mirror");
        pauses.clear();
        if (c.failures) mirror.Fail("/quibo/_fundo.jpg", c.failures, c.status);
        if (c.cut) mirror.Cut("/quibo/_fundo.jpg");
        const fs::path file = root / "_fundo.jpg";
        std::ofstream(file) << "bytes of an earlier download";
        EXPECT_EQ(http.DownloadFile(mirror.Base() + "/quibo/_fundo.jpg", file), c.result);
        EXPECT_EQ(mirror.Count("/quibo/_fundo.jpg"), c.requests);
        // Nothing of a failed attempt is left in front of the file.
        EXPECT_EQ(ReadAll(file), c.result == TDownload::Done ? body : "");
        for (size_t i = 1; i < pauses.size(); ++i)
            EXPECT_GT(pauses[i], pauses[i - 1]);
    }
}

// A mirror that refuses connections is asked three times, with a pause that grows, and then
// given up: nothing waits on it for ever.
TEST_F(Download, AMirrorThatRefusesConnectionsIsGivenUp) {
    int port;
    { // a port that was just free: nothing listens there now
        TMirror gone(root / "mirror");
        port = gone.Port();
    }
    EXPECT_EQ(http.DownloadFile("http://127.0.0.1:" + std::to_string(port) + "/quibo/_fundo.jpg",
                                root / "_fundo.jpg"),
              TDownload::Failed);
    EXPECT_EQ(pauses, (std::vector<int>{100, 200}));
    EXPECT_FALSE(fs::exists(root / "_fundo.jpg"));

    // A stop while the body comes ends the attempt there.
    TMirror slow(root / "mirror", 300);
    bool stop = false;
    http.CancelRequested = [&] { return stop; };
    http.KeepResponsive = [&] { stop = true; };
    EXPECT_EQ(http.DownloadFile(slow.Base() + "/quibo/_fundo.jpg", root / "_fundo.jpg"),
              TDownload::Cancelled);
}

TEST_F(Download, AProxyIsAskedWithItsOwnCredentials) {
    TMirror proxy(root / "mirror");
    http.Proxy = {"127.0.0.1", proxy.Port(), true, "ana", "segredo"};
    http.DownloadFile("http://espelho.invalid/quibo/_fundo.jpg", root / "_fundo.jpg");
    const auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].path.find("espelho.invalid/quibo/_fundo.jpg"), std::string::npos)
        << requests[0].path;
    EXPECT_EQ(requests[0].proxyAuthorization, "Basic YW5hOnNlZ3JlZG8="); // ana:segredo
    EXPECT_EQ(requests[0].authorization, "Basic bW9zc2dhdGU6dm9ydGg=");
}

TEST_F(Download, AOneAttemptFetchReplacesTheFileOnlyWhenItSucceeds) {
    TMirror mirror(root / "mirror");
    const fs::path news = root / "web_news.txt";
    std::ofstream(news) << "old news";
    mirror.Fail("/quibo/_fundo.jpg", 1);
    EXPECT_FALSE(http.FetchOnce(mirror.Base() + "/quibo/_fundo.jpg", news));
    EXPECT_EQ(ReadAll(news), "old news");
    EXPECT_FALSE(http.FetchOnce(mirror.Base() + "/missing.txt", news));
    EXPECT_EQ(ReadAll(news), "old news");
    EXPECT_TRUE(http.FetchOnce(mirror.Base() + "/quibo/_fundo.jpg", news));
    EXPECT_EQ(ReadAll(news), body);
    EXPECT_EQ(mirror.Count("/quibo/_fundo.jpg"), 2);
    EXPECT_TRUE(pauses.empty());
}

// A hostile mirror gets nothing past the caps: a body over its cap (counted after
// decompression), one without end, a drip under the floor, a redirect loop or a redirect
// to another scheme ends the fetch with no file left, after a bounded number of requests.
TEST_F(Download, NothingAMirrorSendsIsTakenWithoutALimit) {
    TMirror mirror(root / "mirror");
    std::ofstream(root / "mirror" / "zeros.bin", std::ios::binary) << std::string(8 << 20, '\0');
    mirror.Deflate("/zeros.bin");
    mirror.Endless("/endless");
    mirror.Drip("/drip");
    mirror.Redirect("/loop", "/loop");
    mirror.Redirect("/away", "file:///etc/passwd");
    http.StallSeconds = 2;
    const struct {
        const char* path;
        long long cap;
        int mostRequests;
    } cases[] = {
        {"/quibo/_fundo.jpg", 1000, 1}, {"/zeros.bin", 1 << 20, 1}, {"/endless", 1 << 20, 1},
        {"/drip", kAnyFileCap, 3},      {"/loop", kAnyFileCap, 6},  {"/away", kAnyFileCap, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const fs::path file = root / "fetched";
        // A drip under the floor is a failing mirror; the others send what is never taken.
        EXPECT_EQ(http.DownloadFile(mirror.Base() + c.path, file, c.cap),
                  std::string(c.path) == "/drip" ? TDownload::Failed : TDownload::Refused);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_LE(mirror.Count(c.path), c.mostRequests);
        EXPECT_FALSE(http.FetchOnce(mirror.Base() + c.path, file, c.cap));
        EXPECT_FALSE(fs::exists(file));
        EXPECT_FALSE(fs::exists(root / "fetched.part"));
    }
    // The one-attempt fetch (the news) stops at the stop button too.
    http.CancelRequested = [] { return true; };
    EXPECT_FALSE(http.FetchOnce(mirror.Base() + "/endless", root / "fetched", kAnyFileCap));
}

TEST_F(Download, AFileThatCannotBeCreatedIsALocalError) {
    TMirror mirror(root / "mirror");
    EXPECT_EQ(http.DownloadFile(mirror.Base() + "/quibo/_fundo.jpg", root / "no-folder" / "x"),
              TDownload::LocalError);
    EXPECT_EQ(mirror.Count("/quibo/_fundo.jpg"), 0);
}

} // namespace
