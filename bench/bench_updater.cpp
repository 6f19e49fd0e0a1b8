// The updater's two heavy jobs, each against a reference measured in the same run:
//  - verifying a 200 MB installation (every file's digest, as the verification does it)
//    beside md5sum on the same files;
//  - downloading a 100 MB archive over loopback from a real HTTP mirror beside curl.
// Prints "ratio NAME VALUE goal ..." lines for bench/run.sh; the best of three of each.
#include "http.h"
#include "run.h"
#include "updater/mirror.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFiles = 200;
constexpr size_t kFileSize = 1 << 20, kArchiveSize = 100 << 20;

double Seconds(const std::function<void()>& job) {
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        const auto start = Clock::now();
        job();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

void Fill(const fs::path& file, size_t size, std::mt19937& random) {
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    std::ofstream(file, std::ios::binary) << bytes;
}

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

void Ratio(const char* name, double ours, double reference, const char* unit, double amount) {
    std::printf("%s: ours %.3f s (%.0f %s/s), reference %.3f s (%.0f %s/s)\n", name, ours, amount / ours,
                unit, reference, amount / reference, unit);
    std::printf("ratio %s %.2f goal >= 0.90\n", name, reference / ours);
}

} // namespace

int main() {
    const fs::path root = fs::temp_directory_path() / ("bench-updater-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "program" / "images");
    std::mt19937 random(11);

    std::printf("writing an installation of %d files of 1 MB...\n", kFiles);
    TQuietView view;
    TUpdateRun run(view, (root / "program").string() + "/", 1);
    std::string md5sum = "md5sum";
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "images/" + std::to_string(i) + ".jpg";
        Fill(root / "program" / name, kFileSize, random);
        run.Index.FilesMd5.push_back(name + "=" + FileDigest((root / "program" / name).string()));
        md5sum += " " + (root / "program" / name).string();
    }
    run.Index.Switches = "011110";
    const double ours = Seconds([&] {
        run.VerifyInstallation();
        if (!run.LaunchPending) std::printf("the verification failed\n");
    });
    const double reference = Seconds([&] { std::system((md5sum + " > /dev/null").c_str()); });
    Ratio("verify_200MB_vs_md5sum", ours, reference, "MB", kFiles);

    std::printf("serving an archive of 100 MB on loopback...\n");
    fs::create_directories(root / "mirror");
    Fill(root / "mirror" / "big.vpx", kArchiveSize, random);
    TMirror mirror(root / "mirror");
    THttpClient http;
    http.User = "mossgate";
    http.Password = "vorth";
    long long seen = 0;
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
    const std::string curl =
        "curl -s -f -u mossgate:vorth -o " + (root / "curl.vpx").string() + " " + address;
    const double curlTime = Seconds([&] {
        if (std::system(curl.c_str()) != 0) std::printf("curl failed\n");
    });
    if (fs::file_size(root / "ours.vpx") != kArchiveSize || seen != static_cast<long long>(kArchiveSize))
        std::printf("the download is not whole\n");
    Ratio("download_100MB_vs_curl", download, curlTime, "MB", 100);
    fs::remove_all(root);
    return 0;
}
