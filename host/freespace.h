// Wiping the free space of a file system: its free blocks are filled with
// a pattern, as files in a directory of their own, brought to the device
// and removed again, so that what deleted files left in them is gone. For
// the console companion; not for the program.
#pragma once

#include <string>

namespace host {

// The fill's directory is named by this and the process id. One left by a
// run that was killed is removed by the next fill of that file system.
inline constexpr const char* kFreeSpaceFillPrefix = "tirvane-wipe-free-space-fill.";

// How a fill ended.
enum class FillEnd {
    Full,         // the file system took no more: the free blocks it gives hold the fill
    Quota,        // the user's disk quota took no more
    Interrupted,  // a signal came (SIGINT, SIGTERM, SIGHUP): the fill stopped there
    Failed,       // a write, the flush or the removal failed (`cause`)
    Refused,      // nothing was written: the directory cannot take a fill (`cause`)
};

struct FreeSpaceOutcome {
    FillEnd end = FillEnd::Refused;
    std::string cause;          // for Failed and Refused
    std::string fillDirectory;  // the fill's directory; "" when none was made
    long long freeAtStart = 0;  // bytes free to this user when the fill began (to
                                // the superuser: with those kept for it)
    long long written = 0;      // bytes of the fill written
    bool flushed = false;       // what was written is on the device
    bool removed = false;       // the fill's files and its directory are gone
    std::string removalCause;   // why they are not, when they are not
    // Bytes that the file system keeps for the superuser (and for its own
    // use) and that the fill could not reach, the user not being the
    // superuser; 0 when none.
    long long reservedUnreached = 0;
    // Bytes still free when the file system took no more: what it keeps
    // for its own use (ext4 keeps a few per cent for its own records, out
    // of reach of every file), with what it keeps for the superuser when
    // the user is not.
    long long leftFree = 0;
};

// A fill's directory left by an earlier run (killed before its end).
struct LeftoverFill {
    std::string path;
    bool removed = false;
    std::string cause;  // why it stays, when it does
};

// What a fill tells as it goes. The base class tells nothing.
class FillReporter {
public:
    virtual ~FillReporter() = default;
    // An earlier run's fill was found on the file system, before this one.
    virtual void Leftover(const LeftoverFill& /*leftover*/) {}
    // The fill begins in its directory `fillDirectory`, with `freeBytes`
    // free to this user.
    virtual void Started(const std::string& /*fillDirectory*/, long long /*freeBytes*/) {}
    // A write of the fill is done; `written` bytes in all so far.
    virtual void Wrote(long long /*written*/) {}
    // Every write is done; the flush to the device begins.
    virtual void Flushing() {}
};

// Fills the free space of the file system that holds `directory` with
// `pattern` (repeated end to end; it must not be empty), in a new directory
// under it, brings the fill to the device and removes it again. First, a
// fill left by a killed run in `directory` or at the root of its file
// system is removed. A signal (host::CatchInterruptions) stops the fill at
// its next write; it is removed all the same.
FreeSpaceOutcome FillFreeSpace(const std::string& directory, const std::string& pattern,
                               FillReporter& reporter);

}  // namespace host
