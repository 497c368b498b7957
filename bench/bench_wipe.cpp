// Time of a Secret wipe (overwrite, commit, delete) of files of several
// sizes on a drive C: mapped onto a temporary directory.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "filework/filework.h"
#include "host/drives.h"

namespace fs = std::filesystem;

namespace {

// A fresh directory under the system's temporary directory, mapped as C:.
class BenchDrive {
public:
    BenchDrive() {
        std::random_device random;
        path_ = fs::temp_directory_path() / ("tirvane-bench-" + std::to_string(random()));
        fs::create_directories(path_);
        // DeleteSelectedFile is given a DOS path, so C: has to lead to this directory before the
        // first pass.
        host::MapDrive('C', path_.string());
    }
    ~BenchDrive() {
        host::ResetDrives();
        // With an error code remove_all reports a failure there instead of throwing; an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path File(const char* name) const { return path_ / name; }

private:
    fs::path path_;
};

void WriteContents(const fs::path& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

void BM_SecretWipe(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::string contents(size, 'x');
    BenchDrive drive;
    const fs::path file = drive.File("WIPE.DAT");

    for (auto _ : state) {
        state.PauseTiming();
        // Each pass deletes the file, so the next one needs a new one. Writing it happens while
        // the clock is paused.
        WriteContents(file, contents);
        std::strcpy(SelectedPath, "C:\\WIPE.DAT");
        state.ResumeTiming();

        DeleteSelectedFile(Secret, 0, "");

        state.PauseTiming();
        // The time of a wipe that left its file would mean nothing, so the run ends with an error.
        if (fs::exists(file)) {
            state.SkipWithError("the file was not deleted");
            break;
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(size));
}

// The sizes are 1 MiB and 16 MiB. Real time counts the waits for the disk, which CPU time would
// leave out.
BENCHMARK(BM_SecretWipe)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
