// Sealing and opening a 1 KiB network frame against OpenSSL's bare AES-192 CFB-8 passes over
// the same bytes, in one run. Our calls add SHA-1, two key schedules, the IV block, MD5 and
// Base64 to the two cipher passes; the printed ratio says what that overhead costs.
#include "cipher.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kFrameBytes = 1024;
constexpr double kGoal = 0.8;

std::string Payload() {
    std::mt19937 random(20240601);
    std::string bytes(kFrameBytes, '\0');
    for (auto& b : bytes)
        b = static_cast<char>(random());
    return bytes;
}

void SealOpen(benchmark::State& state) {
    TPakAES aes;
    aes.SetKey("bench key");
    const std::string payload = Payload();
    for (auto _ : state) {
        const std::string opened = aes.OpenSealed(aes.SealText(payload));
        if (opened.size() != payload.size()) {
            state.SkipWithError("a sealed frame did not open");
            break;
        }
        benchmark::DoNotOptimize(opened.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}

// Keyed once; each message only resets the IV, so this is the cipher's raw speed.
void OpensslCfb8(benchmark::State& state) {
    const std::array<unsigned char, 24> key{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const std::array<unsigned char, 16> iv{16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    const std::string payload = Payload();
    const auto* plain = reinterpret_cast<const unsigned char*>(payload.data());
    std::vector<unsigned char> sealed(kFrameBytes), opened(kFrameBytes);
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-192-CFB8", nullptr);
    EVP_CIPHER_CTX* enc = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* dec = EVP_CIPHER_CTX_new();
    if (!cipher || !enc || !dec || EVP_EncryptInit_ex2(enc, cipher, key.data(), iv.data(), nullptr) != 1 ||
        EVP_DecryptInit_ex2(dec, cipher, key.data(), iv.data(), nullptr) != 1)
        state.SkipWithError("AES-192-CFB8 is not available");
    const int n = static_cast<int>(kFrameBytes);
    for (auto _ : state) {
        int out = 0;
        if (EVP_EncryptInit_ex2(enc, nullptr, nullptr, iv.data(), nullptr) != 1 ||
            EVP_EncryptUpdate(enc, sealed.data(), &out, plain, n) != 1 ||
            EVP_DecryptInit_ex2(dec, nullptr, nullptr, iv.data(), nullptr) != 1 ||
            EVP_DecryptUpdate(dec, opened.data(), &out, sealed.data(), n) != 1 || out != n) {
            state.SkipWithError("AES-192-CFB8 failed");
            break;
        }
        benchmark::DoNotOptimize(opened.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
    EVP_CIPHER_CTX_free(dec);
    EVP_CIPHER_CTX_free(enc);
    EVP_CIPHER_free(cipher);
}

BENCHMARK(SealOpen);
BENCHMARK(OpensslCfb8);

// Console output as usual (coloured only on a terminal), plus each benchmark's throughput: the median when
// repeated.
class ThroughputReporter : public benchmark::ConsoleReporter {
  public:
    explicit ThroughputReporter(bool color) : ConsoleReporter(color ? OO_ColorTabular : OO_Tabular) {}

    std::map<std::string, double> bytesPerSecond;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            const auto rate = run.counters.find("bytes_per_second");
            if (run.error_occurred || rate == run.counters.end()) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && !medians_.count(run.run_name.function_name)))
                bytesPerSecond[run.run_name.function_name] = rate->second.value;
            if (median) medians_.insert(run.run_name.function_name);
        }
    }

  private:
    std::set<std::string> medians_;
};

} // namespace

// A reporter of our own does not see --benchmark_color; colour only a terminal unless told.
static bool WantsColor(int argc, char** argv) {
    bool color = isatty(STDOUT_FILENO) != 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!arg.starts_with("--benchmark_color=")) continue;
        const std::string_view value = arg.substr(arg.find('=') + 1);
        color =
            value == "true" || value == "yes" || value == "1" || (value == "auto" && isatty(STDOUT_FILENO));
    }
    return color;
}

int main(int argc, char** argv) {
    ThroughputReporter reporter(WantsColor(argc, argv));

    // Repeated and interleaved by default so a noisy machine hits both sides alike; flags given
    // on the command line come later and win.
    std::vector<char*> args{argv[0]};
    std::string defaults[] = {"--benchmark_repetitions=7", "--benchmark_enable_random_interleaving=true",
                              "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.2"};
    for (auto& d : defaults)
        args.push_back(d.data());
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto ours = reporter.bytesPerSecond.find("SealOpen");
    const auto reference = reporter.bytesPerSecond.find("OpensslCfb8");
    if (ours == reporter.bytesPerSecond.end() || reference == reporter.bytesPerSecond.end() ||
        reference->second <= 0)
        return 0; // filtered out or failed: nothing to compare
    const double ratio = ours->second / reference->second;
    std::printf("ratio seal+open/openssl-aes-192-cfb8 %.3f goal>=%.2f %s\n", ratio, kGoal,
                ratio >= kGoal ? "ok" : "BELOW");
    return 0;
}
