// The updater's two heavy jobs, each against a reference measured in the same run:
//  - verifying a 200 MB installation (every file's digest, as the verification does it)
//    beside md5sum on the same files;
//  - downloading a 100 MB archive over loopback from a real HTTP mirror beside curl;
// and the memory a mirror that sends without end costs, beside an honest 100 MB download.
// Prints "ratio NAME VALUE goal ..." lines for bench/run.sh; the best of three of each.
#include "http.h"
#include "run.h"
#include "updater/mirror.h"

#include <chrono>
#include <csignal>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Two hundred files of 1 MB make the 200 MB installation; the archive is 100 << 20 = 104857600
// bytes, the size that the download check and the streamer's Content-Length both use.
constexpr int kFiles = 200;
constexpr size_t kFileSize = 1 << 20, kArchiveSize = 100 << 20;

// Runs the job three times and keeps the fastest wall time in seconds; 1e9 only seeds the minimum.
double Seconds(const std::function<void()>& job) {
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        const auto start = Clock::now();
        job();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// Writes `size` bytes, each the low byte of one generator draw, so a given seed always gives the
// same content.
void Fill(const fs::path& file, size_t size, std::mt19937& random) {
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A view whose calls all do nothing, with StartProgram reporting success, so the verification is
// timed without any interface work.
class TQuietView : public TUpdaterView {
  public:
    void ShowStatus(const std::string&, const std::string&) override {}
    void SetBusy(bool) override {}
    void SetOverall(int, int) override {}
    void SetFileProgress(long long, long long) override {}
    void ErrorBox(const std::string&) override {}
    void ShowNews(const std::string&, const std::string&) override {}
    void KeepResponsive() override {}
    void Wait(int, bool) override {}
    bool StartProgram(const std::string&, const std::vector<std::string>&) override { return true; }
    void ArmActionTimer() override {}
    void CloseNow() override {}
};

// How far the process's resident memory rose above where it was while the job ran, in MB.
double PeakGrowth(const std::function<void()>& job) {
    // Reads one /proc/self/status line such as "VmRSS:  12345 kB" and returns its number in MB
    // (12345 / 1024 = 12.1); a field that is not found gives 0.
    const auto field = [](const char* name) {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind(name, 0) == 0) return std::atof(line.c_str() + std::strlen(name)) / 1024;
        return 0.0;
    };
    malloc_trim(0); // what earlier work freed leaves the process, so new growth shows
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
    const double before = field("VmRSS:");
    job();
    std::printf("  (resident %.1f MB before, peak %.1f MB)\n", before, field("VmHWM:"));
    // VmHWM is the peak resident size since the reset, so the difference is the growth the job
    // caused; the caller clamps a negative result to zero.
    return field("VmHWM:") - before;
}

// Prints both times with their throughput (amount / seconds) and the score reference / ours. For
// example, ours at 2.0 s against md5sum at 1.8 s gives 0.90, just at the goal; a score above 1
// means ours is faster.
void Ratio(const char* name, double ours, double reference, const char* unit, double amount) {
    std::printf("%s: ours %.3f s (%.0f %s/s), reference %.3f s (%.0f %s/s)\n", name, ours, amount / ours,
                unit, reference, amount / reference, unit);
    std::printf("ratio %s %.2f goal >= 0.90\n", name, reference / ours);
}

} // namespace

int main() {
    // The directory is named by the process id so two runs at once stay apart; anything left by an
    // earlier run with the same id is removed first.
    const fs::path root = fs::temp_directory_path() / ("bench-updater-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "program" / "images");
    // A fixed seed, so every run writes the same installation and the same archive.
    std::mt19937 random(11);

    std::printf("writing an installation of %d files of 1 MB...\n", kFiles);
    TQuietView view;
    // The installation directory is passed with a trailing slash, and the index's file names are
    // relative to it.
    TUpdateRun run(view, (root / "program").string() + "/", 1);
    std::string md5sum = "md5sum";
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "images/" + std::to_string(i) + ".jpg";
        Fill(root / "program" / name, kFileSize, random);
        // Each index line is "images/N.jpg=" followed by the digest of the file just written, so a
        // working verification finds every file whole and sets LaunchPending.
        run.Index.FilesMd5.push_back(name + "=" + FileDigest((root / "program" / name).string()));
        md5sum += " " + (root / "program" / name).string();
    }
    run.Index.Switches = "011110";
    const double ours = Seconds([&] {
        run.VerifyInstallation();
        if (!run.LaunchPending) std::printf("the verification failed\n");
    });
    // The reference is one md5sum process over all 200 paths, with its output discarded.
    const double reference = Seconds([&] { std::system((md5sum + " > /dev/null").c_str()); });
    // kFiles doubles as the amount in MB, since each file is 1 MB.
    Ratio("verify_200MB_vs_md5sum", ours, reference, "MB", kFiles);

    std::printf("serving an archive of 100 MB on loopback...\n");
    fs::create_directories(root / "mirror");
    Fill(root / "mirror" / "big.vpx", kArchiveSize, random);
    // Serves the mirror directory over HTTP; Base() gives the address that both the download and
    // curl use.
    TMirror mirror(root / "mirror");
    THttpClient http;
    http.User = "mossgate";
    http.Password = "vorth";
    long long seen = 0;
    // Keeps the last received count, which is checked against the archive size after the runs. A
    // progress text is built on each call, so its cost is timed with the download.
    http.Progress = [&](long long received, long long total) {
        seen = received;
        const std::string detail = "recebidos " + std::to_string(received / 1024) + " de " +
                                   std::to_string(total / 1024) + " KBytes";
        if (detail.empty()) std::abort();
    };
    const std::string address = mirror.Base() + "/big.vpx";
    const double download = Seconds([&] {
        if (http.DownloadFile(address, (root / "ours.vpx").string()) != TDownload::Done)
            std::printf("the download failed\n");
    });
    // curl gets the same address and credentials; -f turns an HTTP error into a nonzero exit.
    const std::string curl =
        "curl -s -f -u mossgate:vorth -o " + (root / "curl.vpx").string() + " " + address;
    const double curlTime = Seconds([&] {
        if (std::system(curl.c_str()) != 0) std::printf("curl failed\n");
    });
    // Only the last of the three downloads is checked: both its file and the last progress count
    // must equal the whole archive.
    if (fs::file_size(root / "ours.vpx") != kArchiveSize || seen != static_cast<long long>(kArchiveSize))
        std::printf("the download is not whole\n");
    Ratio("download_100MB_vs_curl", download, curlTime, "MB", 100);

    // The memory is this process's: the mirrors of this part are another process, which
    // streams the honest file from disk and sends the endless body chunk by chunk.
    std::printf("a mirror that sends without end, against a cap of 256 MB...\n");
    const fs::path portFile = root / "port";
    // A small Python server. /endless answers with chunked data until writing to the socket fails;
    // any other path streams the archive with its length and Connection: close. It binds port 0,
    // writes the chosen port to the file named by its second argument and runs in the background,
    // while the shell echoes its pid.
    const std::string streamer =
        "python3 -c '\n"
        "import http.server, sys\n"
        "class H(http.server.BaseHTTPRequestHandler):\n"
        "    protocol_version = \"HTTP/1.1\"\n"
        "    def log_message(self, *a): pass\n"
        "    def do_GET(self):\n"
        "        self.send_response(200)\n"
        "        if self.path == \"/endless\":\n"
        "            self.send_header(\"Transfer-Encoding\", \"chunked\"); self.end_headers()\n"
        "            chunk = b\"x\" * 65536\n"
        "            try:\n"
        "                while True: self.wfile.write(b\"10000\\r\\n\" + chunk + b\"\\r\\n\")\n"
        "            except OSError: return\n"
        "        f = open(sys.argv[1], \"rb\")\n"
        "        self.send_header(\"Content-Length\", str(" +
        std::to_string(kArchiveSize) +
        "))\n"
        "        self.send_header(\"Connection\", \"close\"); self.end_headers()\n"
        "        while block := f.read(65536): self.wfile.write(block)\n"
        "s = http.server.ThreadingHTTPServer((\"127.0.0.1\", 0), H)\n"
        "open(sys.argv[2], \"w\").write(str(s.server_address[1]))\n"
        "s.serve_forever()' " +
        (root / "mirror" / "big.vpx").string() + " " + portFile.string() + " & echo $!";
    // The only output read from popen is the echoed pid; the server keeps running after pclose.
    FILE* started = popen(streamer.c_str(), "r");
    int streamerPid = 0;
    if (!started || std::fscanf(started, "%d", &streamerPid) != 1) std::printf("python3 did not start\n");
    if (started) pclose(started);
    std::string port;
    // Polls the port file every 50 ms and gives up after 100 tries (5 s); an empty port leaves an
    // address on which the downloads below fail.
    for (int i = 0; i < 100 && port.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream(portFile) >> port;
    }
    const std::string streamed = "http://127.0.0.1:" + port;
    // The honest download also comes from the Python server, so both memory figures come from the
    // same kind of sender.
    const double honest = PeakGrowth([&] {
        if (http.DownloadFile(streamed + "/big.vpx", (root / "ours.vpx").string()) != TDownload::Done)
            std::printf("the streamed download failed\n");
    });
    const double endless = PeakGrowth([&] {
        // A cap of 256 << 20 bytes (256 MB) must make DownloadFile stop with Refused; the peak
        // growth shows whether the body piled up in memory on the way.
        if (http.DownloadFile(streamed + "/endless", (root / "endless").string(), 256 << 20) !=
            TDownload::Refused)
            std::printf("the endless body was not refused\n");
    });
    // Ends the background server before the temporary tree is removed.
    if (streamerPid > 0) kill(streamerPid, SIGTERM);
    // The score is (honest + 1) / (endless + 1), with negatives taken as 0. For example, honest 2
    // MB and endless 2.5 MB give 3 / 3.5 = 0.86, under the goal.
    std::printf("memory_endless_body: peak growth %.1f MB; an honest 100 MB download %.1f MB\n", endless,
                honest);
    // Within a megabyte is the same: nothing grows with the body.
    std::printf("ratio memory_endless_vs_honest %.2f goal >= 0.90\n",
                (std::max(honest, 0.0) + 1) / (std::max(endless, 0.0) + 1));
    fs::remove_all(root);
    return 0;
}
