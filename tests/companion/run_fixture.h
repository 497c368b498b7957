// Running tirvane-wipe on real files: as the built program, or through
// companion::Run in a child of the test (where seams can be set), or with
// standard error on a pseudo-terminal.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "companion/run.h"
#include "host/drives.h"
#include "host/journal.h"
#include "host/reach.h"
#include "host/testing.h"
#include "support/testsupport.h"

namespace companiontest {

namespace fs = std::filesystem;
using testsupport::Exists;
using testsupport::MakeDir;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

struct Result {
    int status = -1;  // the exit status; -1 when a signal ended it
    int signal = 0;   // the signal that ended it
    std::string out;
    std::string err;
};

const char kNotice[] = "files are deleted without being overwritten";

// In a wipe's process (WipeHere's setup): every syncfs fails, and so does
// the `nth` fdatasync (counted from 1), with EIO.
inline void FailFlushes(int nth) {
    int datasyncs = 0;
    host::testing::SetFsCallHook([nth, datasyncs](int, const char* call) mutable {
        host::testing::FsCallFault fault;
        if (std::strcmp(call, "syncfs") == 0 ||
            (std::strcmp(call, "fdatasync") == 0 && ++datasyncs == nth)) {
            fault.error = EIO;
        }
        return fault;
    });
}

// A loopback image of a file system ("ext4", "btrfs"), made and mounted for
// the test (root, mkfs.TYPE and a loop device needed); `options` go to
// mkfs ("-O ^has_journal").
class LoopImage {
public:
    // With `inMemory`, the image
    // lies on a tmpfs of its own, which has no drive: whether the loop
    // device turns is then its own word alone (SetRotational).
    explicit LoopImage(const std::string& type, const std::string& size = "160M",
                       const std::string& options = "", bool inMemory = false) {
        if (getuid() != 0 ||
            system(("command -v mkfs." + type + " >/dev/null 2>&1").c_str()) != 0) {
            return;
        }
        std::string imageDir = dir_.path();
        if (inMemory) {
            imageDir = dir_ / "ram";
            MakeDir(imageDir);
            if (system(("mount -t tmpfs -o size=" + size + " tmpfs " + imageDir).c_str()) != 0) {
                return;
            }
            ram_ = imageDir;
        }
        image_ = imageDir + "/" + type + ".img";
        mountPoint_ = dir_ / "mnt";
        MakeDir(mountPoint_);
        const std::string quiet = type == "btrfs" ? " -q " : type == "xfs" ? " -q -f " : " -q -F ";
        const std::string make = "truncate -s " + size + " " + image_ + " && mkfs." + type + quiet +
                                 options + " " + image_ + " >/dev/null 2>&1 && mount -o loop " +
                                 image_ + " " + mountPoint_ + " >/dev/null 2>&1";
        ok_ = system(make.c_str()) == 0;
        mounted_ = ok_;
    }
    // The loop device's own word on whether it turns.
    bool SetRotational(bool rotational) const {
        const std::string set = "echo " + std::string(rotational ? "1" : "0") +
                                " > /sys/block/$(losetup -j " + image_ +
                                " -n -O NAME | head -n1 | xargs basename)/queue/rotational";
        return ok_ && system(set.c_str()) == 0;
    }
    ~LoopImage() {
        Unmount();
        if (!ram_.empty()) {
            umount2(ram_.c_str(), MNT_DETACH);
        }
    }
    // Unmounts it, so that its image holds all it wrote.
    void Unmount() {
        if (ok_ && mounted_) {
            mounted_ = false;
            const std::string unmount = "umount " + mountPoint_;
            if (system(unmount.c_str()) != 0) {
                umount2(mountPoint_.c_str(), MNT_DETACH);
            }
        }
    }
    // How often `text` stands in the raw bytes of the image.
    int CountInImage(const std::string& text) const {
        const std::string bytes = ReadFile(image_);
        int count = 0;
        for (std::size_t at = bytes.find(text); at != std::string::npos;
             at = bytes.find(text, at + 1)) {
            ++count;
        }
        return count;
    }
    LoopImage(const LoopImage&) = delete;
    LoopImage& operator=(const LoopImage&) = delete;
    bool ok() const { return ok_; }
    std::string operator/(const std::string& name) const { return mountPoint_ + "/" + name; }
    const std::string& image() const { return image_; }

private:
    TempDir dir_;
    std::string image_;
    std::string mountPoint_;
    std::string ram_;  // the tmpfs that holds the image, if any
    bool ok_ = false;
    bool mounted_ = false;
};

// A FUSE mount (bindfs) of the directory `under`, for the test.
class FuseMount {
public:
    explicit FuseMount(const std::string& under) {
        if (getuid() != 0 || system("command -v bindfs >/dev/null 2>&1") != 0) {
            return;
        }
        ok_ = system(("bindfs " + under + " " + dir_.path() + " >/dev/null 2>&1").c_str()) == 0;
    }
    ~FuseMount() { Unmount(); }
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;
    void Unmount() {
        if (ok_) {
            ok_ = false;
            if (system(("umount " + dir_.path() + " >/dev/null 2>&1").c_str()) != 0) {
                umount2(dir_.path().c_str(), MNT_DETACH);
            }
        }
    }
    bool ok() const { return ok_; }
    const std::string& path() const { return dir_.path(); }
    std::string operator/(const std::string& name) const { return dir_ / name; }

private:
    TempDir dir_;
    bool ok_ = false;
};

class CompanionTest : public ::testing::Test {
protected:
    // Runs tirvane-wipe with the arguments, in directory `cwd` (default: the
    // files directory), with XDG_CONFIG_HOME pointing at `config` (and the
    // user's cache and data directories at "cache" and "data" in it).
    Result Wipe(const std::vector<std::string>& args, const std::string& cwd = "") {
        // Another user may not reach the build tree (a checkout in a private
        // directory): that user runs a copy from the logs directory.
        std::string program = TIRVANE_WIPE_PATH;
        if (runAs != 0 && getuid() == 0) {
            program = logs / "tirvane-wipe";
            std::error_code error;
            std::filesystem::copy_file(TIRVANE_WIPE_PATH, program,
                                       std::filesystem::copy_options::overwrite_existing, error);
            chmod(program.c_str(), 0755);
        }
        return RunChild(cwd, [&] {
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(program.c_str()));
            for (const std::string& arg : args) {
                argv.push_back(const_cast<char*>(arg.c_str()));
            }
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        });
    }

    // The same in a child of this process, through companion::Run, after
    // `setup` (which may install seams) has run there.
    Result WipeHere(const std::vector<std::string>& args, const std::function<void()>& setup,
                    const std::string& cwd = "") {
        return RunChild(cwd, [&] {
            host::ResetDrives();
            if (setup) {
                setup();
            }
            _exit(companion::Run(args));
        });
    }

    // The same on a terminal: standard error is a pseudo-terminal of
    // `columns` columns; out is what the terminal received (its line
    // discipline turns each "\n" into "\r\n").
    // `watch`, if given, sees what the terminal has received so far after
    // each read, and the child's process id.
    Result WipeOnTerminal(const std::vector<std::string>& args, const std::function<void()>& setup,
                          int columns = 100,
                          const std::function<void(const std::string&, pid_t)>& watch = nullptr) {
        struct winsize size {};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(columns);
        int master = -1;
        const std::string outPath = logs / "out";
        const pid_t child = forkpty(&master, nullptr, nullptr, &size);
        if (child == 0) {
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || dup2(out, 1) < 0 || chdir(files.path().c_str()) != 0) {
                _exit(127);
            }
            setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
            setenv("XDG_CACHE_HOME", (config / "cache").c_str(), 1);
            setenv("XDG_DATA_HOME", (config / "data").c_str(), 1);
            host::ResetDrives();
            if (setup) {
                setup();
            }
            _exit(companion::Run(args));
        }
        Result run;
        if (child < 0) {
            ADD_FAILURE() << "forkpty failed";
            return run;
        }
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) {
                run.err.append(buffer, static_cast<std::size_t>(n));
                if (watch) {
                    watch(run.err, child);
                }
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;  // EIO once the child has closed the terminal
            }
        }
        close(master);
        int status = 0;
        waitpid(child, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        run.out = ReadFile(outPath);
        run.err = WithoutMachineNotes(run.err);
        return run;
    }

    // Forks; the child gets the usual output files and environment and runs
    // `body`, which must not return.
    Result RunChild(const std::string& cwd, const std::function<void()>& body) {
        const std::string outPath = logs / "out";
        const std::string errPath = logs / "err";
        Result run;
        const pid_t child = fork();
        if (child == 0) {
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
                chdir(cwd.empty() ? files.path().c_str() : cwd.c_str()) != 0) {
                _exit(127);
            }
            setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
            setenv("XDG_CACHE_HOME", (config / "cache").c_str(), 1);
            setenv("XDG_DATA_HOME", (config / "data").c_str(), 1);
            if (runAs != 0 && getuid() == 0 && (setgid(runAs) != 0 || setuid(runAs) != 0)) {
                _exit(126);
            }
            body();
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        run.out = ReadFile(outPath);
        run.err = WithoutMachineNotes(ReadFile(errPath));
        return run;
    }

    // When the temporary directory itself lies on a file system that the
    // companion warns about (an overlay in a container, say, or a journal
    // that this user cannot clear), its notes are taken out, unless the test
    // asks for them.
    std::string WithoutMachineNotes(const std::string& err) const {
        if (keepNotes || !TempIsNoted()) {
            return err;
        }
        std::string kept;
        std::size_t at = 0;
        while (at < err.size()) {
            std::size_t end = err.find('\n', at);
            end = end == std::string::npos ? err.size() : end + 1;
            const std::string line = err.substr(at, end - at);
            if (line.rfind("tirvane-wipe: note: ", 0) != 0) {
                kept += line;
            }
            at = end;
        }
        return kept;
    }

    bool TempIsNoted() const {
        const std::string probe = files / ".probe";
        WriteFile(probe, "probe");
        host::OverwriteReach reach;
        char dos[host::kMaxDosPath + 1];
        const bool mapped = host::DosPathFromHost(probe, dos, sizeof dos);
        bool noted = mapped && host::ExamineOverwriteReach(dos, reach) &&
                     (reach.kind != host::ReachKind::InPlace || reach.shared ||
                      reach.rotational == host::Rotational::No);
        host::Journals journals;
        if (mapped && journals.Touch(dos) != 0) {
            for (const host::JournalResult& result : journals.Survey()) {
                noted = noted || result.outcome == host::JournalOutcome::NotPrivileged ||
                        result.outcome == host::JournalOutcome::NotSupported ||
                        (result.outcome == host::JournalOutcome::OtherType &&
                         result.names == host::NamesKept::Journal);
            }
        }
        unlink(probe.c_str());
        return noted;
    }

    // The DOS path of a host path on drive C: (the root directory).
    static std::string Dos(const std::string& hostPath) {
        std::string dos = "C:" + hostPath;
        for (char& c : dos) {
            if (c == '/') {
                c = '\\';
            }
        }
        return dos;
    }

    // The lines of a text.
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos) {
                end = text.size();
            }
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    }

    void WriteIni(const std::string& section) {
        MakeDir(config / "tirvane");
        WriteFile(config / "tirvane/tirvane.ini", "[Tirvane For Win 3.1]\n" + section);
    }

    // A file of `size` bytes 'x' in the files directory, watched through a
    // path-only descriptor (neither a second name nor an opener, and not
    // passed on to the companion), through which its last contents stay
    // readable after the wipe has removed the name.
    std::string MakeWatched(const std::string& name, std::size_t size) {
        std::string path = files / name;
        WriteFile(path, std::string(size, 'x'));
        Watch(name, path);
        return path;
    }
    std::string Remains(const std::string& name) const {
        auto it = watched_.find(name);
        return it == watched_.end() ? std::string()
                                    : ReadFile("/proc/self/fd/" + std::to_string(it->second));
    }
    // Watches the file at `path` under `name`.
    void Watch(const std::string& name, const std::string& path) {
        const int fd = open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        EXPECT_GE(fd, 0) << path;
        if (watched_.count(name) != 0) {
            close(watched_[name]);
        }
        watched_[name] = fd;
    }
    void TearDown() override {
        for (const auto& entry : watched_) {
            close(entry.second);
        }
        watched_.clear();
    }

    static std::vector<std::string> Entries(const std::string& dir) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    std::map<std::string, int> watched_;
    TempDir files;
    TempDir links;
    TempDir config;
    TempDir logs;
    bool keepNotes = false;  // see WithoutMachineNotes
    unsigned runAs = 0;      // a user id to run as, when the tests run as root
};

}  // namespace companiontest
