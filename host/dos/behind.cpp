// Write-behind: overwrites brought to the device together, names removed
// after them.
//
// A flush brings the waiting data to the device with one syncfs per file
// system (one journal commit and one cache flush for the whole batch, where
// a flush per file costs one each), where syncfs is known to write every
// dirty page of the file system: ext4, XFS, btrfs, f2fs, and tmpfs, which
// has no device. Elsewhere (FUSE, whose syncfs does not reach the program
// behind it; network file systems; overlay; anything unknown) each file is
// brought with its own fdatasync, and so it is when syncfs fails, which
// also tells which of them failed. Only then are names removed, each
// in the directory that its wipe held and only when it still names the
// file that was written.

#include "host/dos/behind.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "host/dos/calls.h"
#include "host/dos/fstypes.h"
#include "host/dos/guard.h"
#include "host/dos/hold.h"
#include "host/dos/sys.h"
#include "host/writebehind.h"

namespace host {
namespace core {
namespace {

// A batch: at most this many files, and this many bytes waiting. Each file
// waiting holds two descriptors (its own and its directory's); a batch ends
// early where the process may not open that many.
constexpr std::size_t kBatchFiles = 128;
constexpr long long kBatchBytes = 256LL << 20;
// Descriptors left to the rest of the run (the walk's directories, the
// opens of the next wipe, standard streams).
constexpr rlim_t kDescriptorsKept = 24;

std::size_t BatchFiles() {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return kBatchFiles;
    }
    const rlim_t spare = limit.rlim_cur > kDescriptorsKept ? limit.rlim_cur - kDescriptorsKept : 2;
    return std::max<std::size_t>(1, std::min<std::size_t>(kBatchFiles, spare / 2));
}

// How a file stood when its writes ended: a write after that (another
// process's, once the lease is gone) changes one of these.
struct Snapshot {
    off_t size = 0;
    struct timespec mtime {};
    struct timespec ctime {};
};

Snapshot SnapshotOf(const struct stat& st) { return Snapshot{st.st_size, st.st_mtim, st.st_ctim}; }

// With `ctimeOurs`, the change time is left out: our own rename changed it.
bool Same(const Snapshot& a, const Snapshot& b, bool ctimeOurs = false) {
    return a.size == b.size && a.mtime.tv_sec == b.mtime.tv_sec &&
           a.mtime.tv_nsec == b.mtime.tv_nsec &&
           (ctimeOurs || (a.ctime.tv_sec == b.ctime.tv_sec && a.ctime.tv_nsec == b.ctime.tv_nsec));
}

struct WaitingData {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    long long bytes = 0;
    int tag = 0;
    WriteWatch watch;
    // As it stood at its close, or after our own changes. Under a lease
    // nobody else can change it: looked at only when its name is handed
    // over, which looks at the file anyway.
    Snapshot closed;
    bool closedKnown = false;
    bool ctimeOurs = false;   // moved aside by us since: the change time is ours
    bool writtenTo = false;   // found changed by someone else since
    bool leased = false;      // its descriptor holds the lease of its overwrite
    unsigned leaseSince = 0;  // LeaseBreaksSoFar() when that was taken
};

struct WaitingName {
    int dirFd = -1;        // a descriptor of the directory, ours
    bool ownsDir = false;  // closed with this name (others of its directory share it)
    dev_t dirDev = 0;
    ino_t dirIno = 0;
    std::string name;
    dev_t dev = 0;
    ino_t ino = 0;
    int tag = 0;
    std::string dosPath;
};

}  // namespace
}  // namespace core

struct Batch::State {
    bool verify = false;
    std::size_t batchFiles = core::kBatchFiles;
    std::vector<core::WaitingData> data;
    std::vector<core::WaitingName> names;
    long long bytes = 0;
    std::vector<BehindReport> reports;
    unsigned serial = 0;   // of the names files wait under
    unsigned flushes = 0;  // that let go of files
    int noLease = 0;       // why the last file watched has no lease; 0 when it has one
};

namespace core {
namespace {

void Report(Batch::State& batch, int tag, BehindReport::Kind kind, const std::string& dosPath,
            const std::string& cause = std::string()) {
    batch.reports.push_back(BehindReport{tag, kind, dosPath, cause});
}

}  // namespace

bool SyncfsReachesTheDevice(int fd) {
    struct statfs fs {};
    if (sys::Fstatfs(fd, &fs) != 0) {
        return false;
    }
    const FileSystemType* type = FileSystemByMagic(static_cast<std::uint32_t>(fs.f_type));
    return type != nullptr && type->syncfsReaches;
}

namespace {

// Whether the extents before and after the overwrite are the same blocks,
// none of them shared with another file.
bool SameBlocks(const std::vector<Extent>& before, const std::vector<Extent>& after) {
    if (before.size() != after.size()) {
        return false;
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
        const Extent& a = before[i];
        const Extent& b = after[i];
        constexpr std::uint32_t kShared = 0x2000;  // FIEMAP_EXTENT_SHARED
        if (a.logical != b.logical || a.physical != b.physical || a.length != b.length ||
            ((a.flags | b.flags) & kShared) != 0) {
            return false;
        }
    }
    return true;
}

// Reads the written stretches back from the device (past the page cache
// where the file system allows it) and compares them with their hashes.
// False when anything differs; `direct` tells whether the reads came from
// the device.
bool ReadsBackAsWritten(const WaitingData& d, const WaitingName* name, bool& direct) {
    direct = false;
    sys::Fadvise(d.fd, 0, 0, 4);  // POSIX_FADV_DONTNEED: the data are clean now
    int fd = -1;
    if (name != nullptr) {
        fd = sys::OpenAt(name->dirFd, name->name.c_str(),
                         O_RDONLY | O_DIRECT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        direct = fd >= 0;
    }
    if (fd < 0) {
        fd = sys::Dup(d.fd);
        if (fd < 0) {
            return false;
        }
    }
    constexpr std::size_t kAlign = 4096;
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    char* buffer =
        static_cast<char*>(::operator new(kChunk + kAlign, std::align_val_t(kAlign), std::nothrow));
    if (buffer == nullptr) {
        sys::Close(fd);
        return false;
    }
    bool same = true;
    for (const WrittenRange& range : d.watch.written) {
        // The whole aligned stretch around it, in chunks; the range's part
        // of it hashed as one piece.
        const FILEPOS from = range.at - range.at % static_cast<FILEPOS>(kAlign);
        const FILEPOS to = range.at + static_cast<FILEPOS>(range.length);
        std::string bytes;
        bytes.reserve(range.length);
        for (FILEPOS at = from; at < to && same;) {
            ssize_t n = sys::Pread(fd, buffer, kChunk, at);
            if (n <= 0) {
                same = false;
                break;
            }
            const FILEPOS end = std::min(to, at + n);
            const FILEPOS start = std::max(at, range.at);
            if (end > start) {
                bytes.append(buffer + (start - at), static_cast<std::size_t>(end - start));
            }
            at += n;
        }
        same = same && bytes.size() == range.length &&
               HashBytes(bytes.data(), bytes.size()) == range.hash;
        if (!same) {
            break;
        }
    }
    ::operator delete(buffer, std::align_val_t(kAlign));
    sys::Close(fd);
    return same;
}

// Whether the written stretches, in order, cover the file from its start
// to `size` without overlapping.
bool CoversTheFile(const std::vector<WrittenRange>& written, FILEPOS size) {
    FILEPOS next = 0;
    for (const WrittenRange& range : written) {
        if (range.at != next) {
            return false;
        }
        next += static_cast<FILEPOS>(range.length);
    }
    return next == size;
}

void Verify(Batch::State& batch, const WaitingData& d, const WaitingName* name) {
    const int tag = name != nullptr ? name->tag : d.tag;
    const std::string dosPath = name != nullptr ? name->dosPath : std::string();
    struct stat st;
    std::vector<Extent> after;
    if (!d.watch.extentsKnown || d.watch.straight || sys::Fstat(d.fd, &st) != 0 ||
        !CoversTheFile(d.watch.written, st.st_size) || !ReadExtents(d.fd, false, after)) {
        Report(batch, tag, BehindReport::Kind::Unverifiable, dosPath);
        return;
    }
    bool direct = false;
    if (!ReadsBackAsWritten(d, name, direct)) {
        Report(batch, tag, BehindReport::Kind::Differs, dosPath);
    } else if (!SameBlocks(d.watch.before, after)) {
        Report(batch, tag, BehindReport::Kind::Moved, dosPath);
    } else if (!direct) {
        Report(batch, tag, BehindReport::Kind::Unverifiable, dosPath);
    } else {
        Report(batch, tag, BehindReport::Kind::Verified, dosPath);
    }
}

// Whether the file, as it stands now, is as it stood at its close (our own
// later changes counted in); when not, it is marked written to for good.
bool StillAsClosed(WaitingData& d, const struct stat& now) {
    if (!d.closedKnown || !Same(d.closed, SnapshotOf(now), d.ctimeOurs)) {
        d.writtenTo = true;
    }
    return !d.writtenTo;
}

// Whether no other process can have opened the file since its overwrite.
bool LeaseWhole(const WaitingData& d) { return d.leased && LeaseStillWhole(d.fd, d.leaseSince); }

// Closes the descriptors, a run of neighbours with one call where the
// system has one.
void CloseAll(std::vector<int> fds) {
    std::sort(fds.begin(), fds.end());
    for (std::size_t i = 0; i < fds.size();) {
        std::size_t end = i + 1;
        while (end < fds.size() && fds[end] == fds[end - 1] + 1) {
            ++end;
        }
        if (end - i == 1 || sys::CloseRange(fds[i], fds[end - 1]) != 0) {
            for (std::size_t k = i; k < end; ++k) {
                sys::Close(fds[k]);
            }
        }
        i = end;
    }
}

WaitingData* FindWaiting(Batch::State& batch, dev_t dev, ino_t ino) {
    for (WaitingData& d : batch.data) {
        if (d.dev == dev && d.ino == ino) {
            return &d;
        }
    }
    return nullptr;
}

// Lets go of everything waiting, unflushed.
void Drop(Batch::State& batch) {
    std::vector<int> fds;
    for (const WaitingData& d : batch.data) {
        WithdrawLentFile(d.fd);
        fds.push_back(d.fd);
    }
    for (const WaitingName& name : batch.names) {
        if (name.ownsDir) {
            fds.push_back(name.dirFd);
        }
    }
    CloseAll(std::move(fds));
    if (!batch.data.empty() || !batch.names.empty()) {
        ++batch.flushes;
    }
    batch.data.clear();
    batch.names.clear();
    batch.bytes = 0;
}

void Flush(Batch::State& batch) {
    if (batch.data.empty() && batch.names.empty()) {
        return;
    }
    // The data to the device: one syncfs for each file system; when it
    // fails, each file's own flush tells which.
    std::vector<Fault> faults(batch.data.size());
    std::vector<bool> done(batch.data.size(), false);
    for (std::size_t i = 0; i < batch.data.size(); ++i) {
        if (done[i]) {
            continue;
        }
        const bool together =
            SyncfsReachesTheDevice(batch.data[i].fd) && !FlushFileSystem(batch.data[i].fd);
        for (std::size_t k = i; k < batch.data.size(); ++k) {
            if (!done[k] && batch.data[k].dev == batch.data[i].dev) {
                done[k] = true;
                if (!together) {
                    faults[k] = FlushData(batch.data[k].fd);
                }
            }
        }
    }
    // Then the names, each once its file's data are on the device.
    for (const WaitingName& name : batch.names) {
        WaitingData* data = nullptr;
        const Fault* fault = nullptr;
        for (std::size_t i = 0; i < batch.data.size(); ++i) {
            if (batch.data[i].dev == name.dev && batch.data[i].ino == name.ino) {
                data = &batch.data[i];
                fault = &faults[i];
            }
        }
        if (fault != nullptr && *fault) {
            Report(batch, name.tag, BehindReport::Kind::Kept, name.dosPath, fault->Text());
            continue;
        }
        const bool whole = data != nullptr && LeaseWhole(*data);
        if (data != nullptr && !whole) {
            struct stat now;
            const bool known = sys::Fstat(data->fd, &now) == 0;
            // Its name gone meanwhile (replaced, or removed by someone
            // else): the file is gone.
            if (known && now.st_nlink == 0) {
                continue;
            }
            // Written to by someone else since its overwrite ended: what
            // was written then is not overwritten, and may not be on the
            // device.
            if (!known || !StillAsClosed(*data, now)) {
                Report(batch, name.tag, BehindReport::Kind::WrittenTo, name.dosPath);
                continue;
            }
        }
        if (batch.verify && data != nullptr) {
            // The read back opens the file afresh, which its lease would
            // keep off.
            if (data->leased) {
                sys::SetLease(data->fd, F_UNLCK);
                data->leased = false;
            }
            Verify(batch, *data, &name);
        }
        // Removed only while the name still holds the file that waited.
        std::string why;
        const Result<struct stat> there =
            StatAt(name.dirFd, name.name.c_str(), AT_SYMLINK_NOFOLLOW);
        // Its name gone meanwhile (replaced, or removed by someone else):
        // the file is gone. (Under a whole lease this is the first look.)
        if (whole && (!there.ok() || !SameEntry(there.value(), name.dev, name.ino))) {
            struct stat now;
            if (sys::Fstat(data->fd, &now) == 0 && now.st_nlink == 0) {
                continue;
            }
        }
        if (there.ok() && !SameEntry(there.value(), name.dev, name.ino)) {
            why = kChangedDuringWipe;
        } else if (const Fault refused =
                       there.ok() ? UnlinkAt(name.dirFd, name.name.c_str()) : there.fault()) {
            why = refused.Text();
        }
        if (!why.empty()) {
            Report(batch, name.tag, BehindReport::Kind::NotRemoved, name.dosPath, why);
        }
    }
    // Data whose names were not given to remove: told only when they failed.
    for (std::size_t i = 0; i < batch.data.size(); ++i) {
        const WaitingData& d = batch.data[i];
        bool named = false;
        for (const WaitingName& name : batch.names) {
            named = named || (name.dev == d.dev && name.ino == d.ino);
        }
        if (!named && faults[i]) {
            Report(batch, d.tag, BehindReport::Kind::Kept, std::string(), faults[i].Text());
        }
    }
    Drop(batch);
}

pid_t Pid() {
    static const pid_t pid = getpid();
    return pid;
}

// Moves the file that waits under its name (just looked at there, and
// found to be that file) to a name of its own in its directory, so that
// the name it had is free. False when it keeps the name it has.
bool MoveAside(Batch::State& batch, WaitingName& waiting) {
    for (int tries = 0; tries < 100; ++tries) {
        const std::string aside = std::string(kBatchPendingPrefix) + std::to_string(Pid()) + "-" +
                                  std::to_string(++batch.serial);
        const Fault fault =
            RenameNoReplace(waiting.dirFd, waiting.name.c_str(), waiting.dirFd, aside.c_str());
        if (!fault) {
            waiting.name = aside;
            const auto slash = waiting.dosPath.find_last_of('\\');
            waiting.dosPath = (slash == std::string::npos ? std::string()
                                                          : waiting.dosPath.substr(0, slash + 1)) +
                              aside;
            return true;
        }
        if (fault.error != EEXIST) {
            return false;
        }
    }
    return false;
}

}  // namespace

bool DeferCommit(Batch::State& batch, OpenHandle& h, int tag) {
    // Known from its open; under a lease nobody else can change it, and its
    // state is taken when its name is handed over.
    struct stat st {};
    const bool guarded = h.identified && h.leased;
    if (guarded) {
        st.st_dev = h.dev;
        st.st_ino = h.ino;
    } else if (sys::Fstat(h.fd, &st) != 0) {
        return false;  // committed at once, as without a batch
    }
    // The same file closed into the batch again (reached twice, where no
    // lease kept the second wipe off): one descriptor is enough, and its
    // state now is the one to compare with.
    if (WaitingData* d = FindWaiting(batch, st.st_dev, st.st_ino)) {
        d->closed = SnapshotOf(st);
        d->closedKnown = !guarded;
        sys::Close(h.fd);
        h.fd = -1;
        return true;
    }
    if (batch.data.size() >= batch.batchFiles || batch.bytes >= kBatchBytes) {
        Flush(batch);
    }
    WaitingData d;
    d.fd = h.fd;
    d.dev = st.st_dev;
    d.ino = st.st_ino;
    d.bytes = guarded ? std::max<long long>(h.leasedSize, h.position) : st.st_size;
    d.tag = tag;
    d.watch = std::move(h.watch);
    d.closed = SnapshotOf(st);
    d.closedKnown = !guarded;
    d.leased = h.leased;
    d.leaseSince = h.leaseSince;
    batch.bytes += d.bytes;
    batch.data.push_back(std::move(d));
    // Later opens of the wipe's file (its re-stamp) go through it.
    if (IsHeldFile(st)) {
        LendHeldFile(h.fd);
    }
    return true;
}

bool HasWaitingData(const Batch::State& batch, dev_t dev, ino_t ino) {
    return FindWaiting(const_cast<Batch::State&>(batch), dev, ino) != nullptr;
}

Fault DeferRemoval(Batch::State& batch, int dirFd, dev_t dirDev, ino_t dirIno, const char* name,
                   const struct stat& st, const std::string& dosPath, int tag, UINT flags) {
    WaitingData* data = FindWaiting(batch, st.st_dev, st.st_ino);
    // Changed by someone else since its close? The wipe's own re-stamp
    // changed its times: then only its length tells.
    if (data != nullptr) {
        const Snapshot now = SnapshotOf(st);
        const bool same =
            !data->closedKnown || ((flags & BATCH_RESTAMPED) != 0 ? now.size == data->closed.size
                                                                  : Same(data->closed, now));
        if (!same) {
            data->writtenTo = true;
        } else {
            data->closed = now;
            data->closedKnown = true;
        }
    }
    for (const WaitingName& waiting : batch.names) {
        if (waiting.dev == st.st_dev && waiting.ino == st.st_ino) {
            return Fault{};  // its name already waits: it goes once
        }
    }
    // One descriptor for each directory that names wait in.
    int dir = -1;
    for (const WaitingName& waiting : batch.names) {
        if (waiting.dirDev == dirDev && waiting.dirIno == dirIno) {
            dir = waiting.dirFd;
        }
    }
    const bool owns = dir < 0;
    if (owns) {
        Result<Fd> copy = Dup(dirFd);
        if (!copy.ok()) {
            return copy.fault();
        }
        dir = copy.value().Release();  // the batch's own, closed when it lets go of the name
    }
    batch.names.push_back(
        WaitingName{dir, owns, dirDev, dirIno, name, st.st_dev, st.st_ino, tag, dosPath});
    if ((flags & BATCH_DISGUISED) != 0) {
        if (MoveAside(batch, batch.names.back())) {
            if (data != nullptr) {
                data->ctimeOurs = true;  // a rename changes the file's change time
            }
        } else if (data != nullptr && data->leased) {
            // Left under the name the wipe drew: open to a look, so that
            // the next file's draw finds that name taken.
            sys::SetLease(data->fd, F_UNLCK);
            data->leased = false;
        }
    }
    return Fault{};
}

}  // namespace core

Batch::Batch(bool verify) : state_(std::make_unique<State>()) {
    state_->verify = verify;
    state_->batchFiles = core::BatchFiles();
}

Batch::~Batch() { core::Flush(*state_); }

void Batch::Flush() { core::Flush(*state_); }

std::vector<BehindReport> Batch::TakeReports() {
    std::vector<BehindReport> reports;
    reports.swap(state_->reports);
    return reports;
}

void BatchWatch(Batch* batch, HFILE file) {
    core::OpenHandle* h = core::FindHandle(file);
    if (batch == nullptr || h == nullptr) {
        return;
    }
    batch->state().noLease = h->noLease;
    h->overwriting = h->cached;
    if (!batch->state().verify) {
        return;
    }
    h->watch.on = true;
    h->watch.extentsKnown = core::ReadExtents(h->fd, true, h->watch.before);
}

bool Batch::LastUnguarded(std::string& why) const {
    if (state_->noLease == 0) {
        return false;
    }
    why = core::NoLeaseWords(state_->noLease);
    return true;
}

std::size_t Batch::WaitingCount() const { return state_->names.size(); }

WaitingFile Batch::WaitingAt(std::size_t i) const {
    const core::WaitingName& name = state_->names.at(i);
    return WaitingFile{name.tag, name.dosPath};
}

unsigned Batch::Flushes() const { return state_->flushes; }

std::vector<WaitingFile> Batch::Waiting() const {
    std::vector<WaitingFile> files;
    for (const core::WaitingName& name : state_->names) {
        files.push_back(WaitingFile{name.tag, name.dosPath});
    }
    return files;
}

}  // namespace host
