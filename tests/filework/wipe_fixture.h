// Fixture and helpers shared by the wipe engine's tests: drive C: on a
// temporary directory, a controllable clock, and a view of the files that a
// test wipes (a path-only descriptor: neither another name nor an opener),
// so that what the wipe did to a file's contents can still be read after
// the delete.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/types.h"
#include "support/testsupport.h"

namespace wipetest {

// Calendar times in December 1994 whose low 16 bits are 0, 1 and 2, so that
// reseeding from the clock seeds the generator with 0, 1 or 2.
constexpr host::LONG kDec1994Seed0 = 786300928;
constexpr host::LONG kDec1994Seed1 = 786300929;
constexpr host::LONG kDec1994Seed2 = 786300930;

// The first block slot that each of these seeds picks: draw mod 3.
constexpr int kSlotOfSeed0 = 0;  // first draw 0
constexpr int kSlotOfSeed1 = 1;  // first draw 346
constexpr int kSlotOfSeed2 = 2;  // first draw 692

class WipeFixture : public testsupport::HostFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates a file on drive C: (directories included).
    void MakeFile(const std::string& relative, const std::string& contents);
    // A path through which the file on C: stays readable, also after the
    // wipe has removed its name (a path-only descriptor under /proc).
    std::string Observe(const std::string& relative);

    // The clock stands still at `value`.
    void FixClock(host::LONG value);
    // The clock gives values[i] on its i-th call (the last one from then
    // on), and may act on a call: action(i) runs before the value is given.
    void ScriptClock(const std::vector<host::LONG>& values,
                     const std::function<void(int call)>& action = nullptr);
    int ClockCalls() const { return *clockCalls_; }

    testsupport::TempDir observer;

private:
    std::vector<int> observed_;
    std::shared_ptr<int> clockCalls_ = std::make_shared<int>(0);
};

// `length` bytes that are neither zero nor pattern text.
std::string OriginalContents(std::size_t length);
// What the overwrite leaves in a file of `length` bytes when every block
// takes slot `slot`.
std::string PatternContents(std::size_t length, int slot);
// One full 512-byte block of slot `slot`.
std::string PatternBlock(int slot);
// Names in a host directory, sorted.
std::vector<std::string> Listing(const std::string& hostDirectory);
// Whether a name has the form of eight letters A to Y, a dot, three letters.
bool IsRandomName(const std::string& name);
// The random name that the disguise draws after seeding with `seed`.
std::string RandomNameOfSeed(host::WORD seed);

// Another process that opens a file: for reading, and keeps it open until
// the object goes. With `waitForIt` the open is made while this process
// holds the file leased: the object returns once that open waits for the
// lease, and the open completes when the lease goes.
class OtherOpener {
public:
    OtherOpener(const std::string& path, bool waitForIt);
    ~OtherOpener();
    OtherOpener(const OtherOpener&) = delete;
    OtherOpener& operator=(const OtherOpener&) = delete;
    bool opened() const { return opened_; }

private:
    int pid_ = -1;
    int release_ = -1;  // write end of the pipe that lets the child go
    bool opened_ = false;
};

}  // namespace wipetest
