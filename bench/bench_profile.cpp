// Time of a settings load (five key reads) from a settings file padded with
// two million blank lines, and of one save into it. Run with
// /usr/bin/time -v to see the peak memory as well.
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "host/kernel.h"
#include "host/testing.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "Tirvane For Win 3.1";
const char* const kKeys[] = {"SecurityLevel", "ConfirmDelete", "Minimized", "By512ByteSize",
                             "DoubleSpaceDrives"};

// A settings directory of its own, with a padded tirvane.ini in it.
class BenchSettings {
public:
    BenchSettings() {
        std::random_device random;
        path_ = fs::temp_directory_path() / ("tirvane-bench-" + std::to_string(random()));
        fs::create_directories(path_ / "tirvane");
        setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
        std::ofstream out(path_ / "tirvane/tirvane.ini", std::ios::binary);
        out << "[" << kSection << "]\nSecurityLevel=Secret\n"
            << std::string(2000000, '\n') << "DoubleSpaceDrives=DE\n";
    }
    ~BenchSettings() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }

private:
    fs::path path_;
};

void LoadFiveKeys() {
    char value[21];
    for (const char* key : kKeys) {
        host::GetPrivateProfileString(kSection, key, "", value, sizeof value, "tirvane.ini");
        benchmark::DoNotOptimize(value);
    }
}

// A file left alone for a while: one read serves the five keys.
void BM_LoadSettledFile(benchmark::State& state) {
    BenchSettings settings;
    const host::LONG now = static_cast<host::LONG>(std::time(nullptr));
    host::testing::SetClock([now] { return now + 60; });
    for (auto _ : state) {
        LoadFiveKeys();
    }
    host::testing::SetClock(nullptr);
}
BENCHMARK(BM_LoadSettledFile)->Unit(benchmark::kMillisecond);

// A file changed a moment ago: read again for every key.
void BM_LoadFreshFile(benchmark::State& state) {
    BenchSettings settings;
    for (auto _ : state) {
        LoadFiveKeys();
    }
}
BENCHMARK(BM_LoadFreshFile)->Unit(benchmark::kMillisecond);

void BM_SaveOneKey(benchmark::State& state) {
    BenchSettings settings;
    int n = 0;
    for (auto _ : state) {
        host::WritePrivateProfileString(kSection, "ConfirmDelete", (n++ % 2) ? "Yes" : "No",
                                        "tirvane.ini");
    }
}
BENCHMARK(BM_SaveOneKey)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
