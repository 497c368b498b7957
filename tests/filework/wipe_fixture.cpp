/*
 * Gives the wipe tests a controlled drive, time zone and clock, and computes the bytes and names
 * they expect. A test makes a file, takes an observing path, scripts the clock, runs the wipe and
 * compares what that path still reads with the original or pattern contents. The expected values
 * use the same PatternSlots and DrawRandom as the wipe. Observing descriptors last until TearDown,
 * so their paths must be read before then.
 */
#include "wipe_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "filework/filework.h"
#include "filework/wipe_internal.h"
#include "host/testing.h"

namespace fs = std::filesystem;

namespace wipetest {

void WipeFixture::SetUp() {
    HostFixture::SetUp();
    // Stamps are local time; keep local time equal to UTC.
    setenv("TZ", "UTC", 1);
    // Changing the variable alone need not reach conversions such as localtime_r; tzset makes the
    // C library read it again.
    tzset();
    FileWorkWindow = static_cast<host::HWND>(7);
}

void WipeFixture::TearDown() {
    EXPECT_EQ(host::testing::OpenHandles(), 0) << "a handle was left open";
    for (int fd : observed_) {
        close(fd);
    }
    observed_.clear();
    HostFixture::TearDown();
}

void WipeFixture::MakeFile(const std::string& relative, const std::string& contents) {
    fs::create_directories(fs::path(OnC(relative)).parent_path());
    testsupport::WriteFile(OnC(relative), contents);
}

std::string WipeFixture::Observe(const std::string& relative) {
    int fd = open(OnC(relative).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ADD_FAILURE() << "cannot observe " << relative;
        return "";
    }
    // Kept open so that the number in the returned path goes on meaning this file.
    observed_.push_back(fd);
    return "/proc/self/fd/" + std::to_string(fd);
}

void WipeFixture::FixClock(host::LONG value) { ScriptClock({value}); }

void WipeFixture::ScriptClock(const std::vector<host::LONG>& values,
                              const std::function<void(int)>& action) {
    // The clock function shares ownership of the counter and does not capture the fixture, so the
    // count stays valid however long the function is kept.
    std::shared_ptr<int> calls = clockCalls_;
    *calls = 0;
    host::testing::SetClock([calls, values, action]() {
        // Counted before the action runs, so an action that reads ClockCalls() already sees this
        // call included.
        int call = (*calls)++;
        if (action) {
            action(call);
        }
        // `values` must not be empty. With three values, call 5 takes index min(5, 2) = 2, the
        // last one.
        std::size_t i = std::min(static_cast<std::size_t>(call), values.size() - 1);
        return values[i];
    });
}

std::string OriginalContents(std::size_t length) {
    std::string s(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        // The bytes run from 0x80 to 0xE4 and repeat every 101, so neighbouring 512-byte blocks
        // differ too.
        s[i] = static_cast<char>(0x80 + (i * 7) % 101);
    }
    return s;
}

std::string PatternBlock(int slot) {
    // The conversion stops at the first zero, so the slot's padding never enters the block.
    std::string text = PatternSlots[slot];
    std::string block;
    while (block.size() < 512) {
        block += text;
    }
    return block.substr(0, 512);
}

std::string PatternContents(std::size_t length, int slot) {
    std::string block = PatternBlock(slot);
    std::string s;
    while (s.size() < length) {
        // Each piece starts again at the slot's first character: 1000 bytes are one full block and
        // the first 488 bytes of another.
        s += block.substr(0, std::min<std::size_t>(512, length - s.size()));
    }
    return s;
}

std::vector<std::string> Listing(const std::string& hostDirectory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(hostDirectory)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

bool IsRandomName(const std::string& name) {
    if (name.size() != 12 || name[8] != '.') {
        return false;
    }
    for (std::size_t i = 0; i < 12; ++i) {
        if (i != 8 && (name[i] < 'A' || name[i] > 'Y')) {
            return false;
        }
    }
    return true;
}

std::string RandomNameOfSeed(host::WORD seed) {
    SeedGenerator(seed);
    std::string name(12, ' ');
    for (char& letter : name) {
        // For seed 1 the third draw, 10982, gives 274550 / 32768 = 8, the letter 'I'.
        letter = static_cast<char>('A' + (25 * DrawRandom()) / 32768);
    }
    // The ninth letter is drawn and then replaced, so the extension uses draws ten to twelve;
    // skipping that draw would shift it.
    name[8] = '.';
    return name;
}

OtherOpener::OtherOpener(const std::string& path, bool waitForIt) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) {
        ADD_FAILURE() << "no pipe";
        return;
    }
    pid_t child = fork();
    if (child == 0) {
        // None of this process's descriptors: a process of its own.
        for (int fd = 3; fd < 1024; ++fd) {
            // Inherited copies of a leased descriptor would keep the lease alive after this
            // process closes its own; only the two pipe ends in use stay open.
            if (fd != ready[1] && fd != release[0]) {
                close(fd);
            }
        }
        // With a lease in the way the open below blocks, so the child must report before it;
        // otherwise it reports afterwards, with the result.
        if (waitForIt) {
            char c = 'w';
            (void)!write(ready[1], &c, 1);
        }
        int fd = open(path.c_str(), O_RDONLY);
        char c = fd >= 0 ? 'y' : 'n';
        if (!waitForIt) {
            (void)!write(ready[1], &c, 1);
        }
        (void)!read(release[0], &c, 1);
        // Leaves without running the exit handlers copied from the test process.
        _exit(0);
    }
    // With the parent's copy closed, a child that dies early makes the read below end instead of
    // hanging.
    close(ready[1]);
    close(release[0]);
    pid_ = child;
    release_ = release[1];
    char c = 0;
    if (read(ready[0], &c, 1) != 1) {
        ADD_FAILURE() << "the other process said nothing";
    }
    close(ready[0]);
    opened_ = c == 'y';
    if (waitForIt) {
        const std::string wchan = "/proc/" + std::to_string(child) + "/wchan";
        // The byte 'w' only says the open is about to start. The child's kernel wait point shows
        // when it really blocks on the lease, polled every millisecond for about five seconds.
        for (int i = 0; i < 5000; ++i) {
            if (testsupport::ReadFile(wchan).find("lease") != std::string::npos) {
                opened_ = true;
                return;
            }
            usleep(1000);
        }
        ADD_FAILURE() << "the other process's open never waited on the lease";
    }
}

OtherOpener::~OtherOpener() {
    if (pid_ > 0) {
        (void)!write(release_, "x", 1);
        close(release_);
        int status = 0;
        // Reaps the child. If its open still waits on a lease, this waits too, and the byte stays
        // in the pipe until the child reads it.
        waitpid(pid_, &status, 0);
    }
}

}  // namespace wipetest
