// Wiping a directory tree. Each directory is held open while its entries are
// handled, and every entry is looked at, entered or removed relative to the
// directory that holds it, never by its full name: a directory swapped for a
// link during the walk is then met as a link (and removed as one), and the
// directory being walked stays the one that was entered, wherever it has
// been moved. Files are handed to the wipe on a drive substituted for the
// held directory (D:\NAME), never by a path that is looked up again, so the
// wipe cannot be led elsewhere either.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "host/dos/calls.h"
#include "host/dos/fault.h"
#include "host/dos/guard.h"
#include "host/dos/internal.h"
#include "host/dos/seams.h"
#include "host/dos/sys.h"
#include "host/drives.h"
#include "host/walk.h"

namespace host {
namespace {

// A file is reached on a drive substituted for its directory, whatever the
// depth: only a name that no DOS path can hold stays out of reach.
const char kNameTooLong[] =
    "cannot be named as a DOS path: its name alone is longer than a DOS path can hold; left "
    "untouched";
const char kBadName[] =
    "cannot be named as a DOS path: its name holds a backslash or a colon; left untouched";

// Enters the directory `name` of the open directory `dir`, just looked at
// as `looked`: opened without following a link, and found to be that same
// entry. The open's fault, or a refusal when what was opened is another
// entry (swapped meanwhile).
core::Result<core::Fd> EnterLooked(int dir, const std::string& name, const struct stat& looked) {
    core::Result<core::Fd> entered =
        core::OpenAt(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (!entered.ok()) {
        return entered;
    }
    const core::Result<struct stat> st = core::StatOf(entered.value().Get());
    if (!st.ok() || !core::SameEntry(st.value(), looked)) {
        return core::Refusal(core::kChangedDuringWipe);
    }
    return entered;
}

class Walker {
public:
    Walker(TreeVisitor& visitor, dev_t device) : visitor_(visitor), device_(device) {}

    // Handles every entry of the open directory `dir` (named `path`).
    // Returns whether all of them are gone.
    bool Empty(int dir, const std::string& path) {
        const core::Result<std::vector<std::string>> names = SortedNames(dir);
        if (!names.ok()) {
            visitor_.Left(path, std::string("cannot be read: ") + names.fault().Text());
            return false;
        }
        bool allGone = true;
        for (const std::string& name : names.value()) {
            // Interrupted: the entries not reached are left as they are.
            if (core::Interrupted()) {
                return false;
            }
            if (!Entry(dir, path, name)) {
                allGone = false;
            }
        }
        return allGone;
    }

    // Removes the directory `name` of `parent` once emptied, when it is
    // still the one that was walked.
    bool RemoveDirectory(int parent, const std::string& name, const struct stat& walked,
                         const std::string& path) {
        // The names of its files may still wait for their overwrites.
        visitor_.Settle();
        struct stat now;
        if (sys::FstatAt(parent, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(now.st_mode) || !core::SameEntry(now, walked)) {
            visitor_.Left(path, "changed during the walk; not removed");
            return false;
        }
        core::Fault removed = core::RemoveDirAt(parent, name.c_str());
        for (int tries = 0; removed && removed.error == ENOTEMPTY && tries < kHiddenWaits &&
                            HoldsOnlyHiddenByFuse(parent, name);
             ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            removed = core::RemoveDirAt(parent, name.c_str());
        }
        if (removed) {
            visitor_.Left(path, std::string("not removed: ") + removed.Text());
            return false;
        }
        return true;
    }

private:
    // A FUSE server keeps a file removed while still open under a hidden
    // name of its own (".fuse_hidden...") until the file's release, which
    // the kernel sends in the background after the last close: a directory
    // whose files went so empties itself shortly (or already has). Waited
    // for up to 2 s.
    static constexpr int kHiddenWaits = 200;
    static bool HoldsOnlyHiddenByFuse(int parent, const std::string& name) {
        core::Result<core::Fd> dir =
            core::OpenAt(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (!dir.ok()) {
            return false;
        }
        const core::Result<std::vector<std::string>> names = core::ReadNames(dir.value().Get());
        if (!names.ok()) {
            return false;
        }
        return std::all_of(names.value().begin(), names.value().end(),
                           [](const std::string& n) { return n.rfind(".fuse_hidden", 0) == 0; });
    }

    static core::Result<std::vector<std::string>> SortedNames(int dir) {
        core::Result<std::vector<std::string>> names = core::ReadNames(dir);
        if (names.ok()) {
            std::sort(names.value().begin(), names.value().end());
        }
        return names;
    }

    // Wipes the regular file `name` of the held directory `dir` (named
    // `dirPath`) through a drive substituted for that directory.
    bool WipeHeld(int dir, const std::string& dirPath, const std::string& name,
                  const std::string& path) {
        if (name.find('\\') != std::string::npos || name.find(':') != std::string::npos) {
            visitor_.Left(path, kBadName);
            return false;
        }
        if (name.size() + 3 > static_cast<std::size_t>(kMaxDosPath)) {
            visitor_.Left(path, kNameTooLong);
            return false;
        }
        const char letter = core::SubstituteHeld(dir, dirPath);
        if (letter == 0) {
            visitor_.Left(path, "no drive letter is free to reach it; left as it is");
            return false;
        }
        const std::string dos = std::string(1, letter) + ":\\" + name;
        const bool gone = visitor_.WipeFound(path, dos);
        core::EndSubstitution(letter);
        return gone;
    }

    bool Entry(int dir, const std::string& dirPath, const std::string& name) {
        const std::string path = core::JoinHostPath(dirPath, name);
        core::seams::BeforeTreeEntry(path);
        const core::Result<struct stat> looked =
            core::StatAt(dir, name.c_str(), AT_SYMLINK_NOFOLLOW);
        if (!looked.ok()) {
            if (looked.fault().error == ENOENT) {
                return true;  // gone meanwhile
            }
            visitor_.Left(path, looked.fault().Text());
            return false;
        }
        const struct stat& st = looked.value();
        if (S_ISLNK(st.st_mode)) {
            // The link goes; what it points to is never looked at.
            const core::Fault unlinked = core::UnlinkAt(dir, name.c_str());
            if (unlinked && unlinked.error != ENOENT) {
                visitor_.Left(path, std::string("link not removed: ") + unlinked.Text());
                return false;
            }
            return true;
        }
        if (S_ISREG(st.st_mode)) {
            return WipeHeld(dir, dirPath, name, path);
        }
        if (!S_ISDIR(st.st_mode)) {
            visitor_.Left(path, std::string(core::KindWords(st.st_mode)) + "; left as it is");
            return false;
        }
        if (st.st_dev != device_) {
            visitor_.Left(path, "on another file system; left as it is");
            return false;
        }
        // A mount of any kind, a bind mount of this very file system too,
        // shows what lies elsewhere: it is not entered.
        const core::Result<bool> mounted = core::IsMountRoot(dir, name.c_str());
        if (!mounted.ok() || mounted.value()) {
            visitor_.Left(
                path, mounted.ok() ? std::string("a mount point; left as it is")
                                   : std::string("cannot be looked at: ") + mounted.fault().Text());
            return false;
        }
        core::Result<core::Fd> sub = EnterLooked(dir, name, st);
        if (!sub.ok()) {
            const core::Fault& fault = sub.fault();
            const bool changed =
                fault.refusal != nullptr || fault.error == ENOTDIR || fault.error == ELOOP;
            visitor_.Left(path, changed ? "changed during the walk; left as it is"
                                        : std::string("cannot be entered: ") + fault.Text());
            return false;
        }
        const bool empty = Empty(sub.value().Get(), path);
        sub.value().Reset();  // closed before the directory goes
        return empty && RemoveDirectory(dir, name, st, path);
    }

    TreeVisitor& visitor_;
    dev_t device_;
};

}  // namespace

bool IsDirectoryEntry(const std::string& hostPath) {
    std::string path = hostPath;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const core::Result<struct stat> st = core::StatHostEntry(path);
    return st.ok() && S_ISDIR(st.value().st_mode);
}

bool DosEntryExists(const char* dosPath) {
    core::ResolvedPath resolved;
    struct stat st;
    return core::ResolveDosPath(dosPath, resolved) &&
           sys::FstatAt(resolved.rootFd, resolved.systemPath.c_str(), &st, AT_SYMLINK_NOFOLLOW) ==
               0;
}

const char* TreeRefusal(const std::string& path) {
    std::string parent;
    std::string name;
    core::SplitHostPath(path, parent, name);
    return name.empty() || name == "." || name == ".." ? "refusing to remove '/', '.' or '..'"
                                                       : nullptr;
}

bool WipeTree(const std::string& hostPath, TreeVisitor& visitor) {
    if (const char* refusal = TreeRefusal(hostPath)) {
        visitor.Left(hostPath, refusal);
        return false;
    }
    std::string parentPath;
    std::string name;
    core::SplitHostPath(hostPath, parentPath, name);
    std::string path = parentPath == "/" ? "/" + name : core::JoinHostPath(parentPath, name);
    const core::Result<core::Fd> parent = core::OpenHostDirectory(parentPath);
    if (!parent.ok()) {
        visitor.Left(path, parent.fault().Text());
        return false;
    }
    const int parentFd = parent.value().Get();
    const core::Result<struct stat> looked =
        core::StatAt(parentFd, name.c_str(), AT_SYMLINK_NOFOLLOW);
    if (!looked.ok()) {
        visitor.Left(path, looked.fault().Text());
        return false;
    }
    const struct stat& st = looked.value();
    if (!S_ISDIR(st.st_mode)) {
        visitor.Left(path, "not a directory");
        return false;
    }
    core::Result<core::Fd> dir = EnterLooked(parentFd, name, st);
    if (!dir.ok()) {
        visitor.Left(path, dir.fault().refusal != nullptr
                               ? std::string("not a directory")
                               : std::string("cannot be entered: ") + dir.fault().Text());
        return false;
    }
    Walker walker(visitor, st.st_dev);
    const bool empty = walker.Empty(dir.value().Get(), path);
    dir.value().Reset();  // closed before the directory goes
    return empty && walker.RemoveDirectory(parentFd, name, st, path);
}
}  // namespace host
