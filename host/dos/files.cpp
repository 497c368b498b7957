// Files over MS-DOS paths: OpenFile, the _l calls on handles, the file's
// stamp, length and size, and buffered streams.
//
// Only regular files are ever opened: an entry is looked at without
// following links, opened without following links, and the opened file must
// be the very entry looked at. Whatever was written through a handle reaches
// the device before its close returns.

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/dos/internal.h"
#include "host/drives.h"
#include "host/ascii.h"
#include "host/kernel.h"
#include "host/testing.h"

namespace host {
namespace {

// DOS error codes that OFSTRUCT reports.
constexpr WORD kErrFileNotFound = 2;
constexpr WORD kErrPathNotFound = 3;
constexpr WORD kErrTooManyOpen = 4;
constexpr WORD kErrAccessDenied = 5;
constexpr WORD kErrInvalidAccess = 12;
constexpr WORD kErrInvalidDrive = 15;

constexpr int kFirstHandle = 5;
constexpr int kLastHandle = 1024;

struct OpenHandle {
    int fd = -1;
    bool changed = false;  // written to, or its size changed
};

std::map<int, OpenHandle>& Handles() {
    static std::map<int, OpenHandle> handles;
    return handles;
}

int g_commits = 0;
int g_writesLeft = -1;  // -1: writes never fail

std::string& LastErrorText() {
    static std::string text;
    return text;
}

OpenHandle* Find(HFILE file) {
    auto it = Handles().find(file);
    return it == Handles().end() ? nullptr : &it->second;
}

WORD DosError(int err) {
    switch (err) {
        case ENOENT:
            return kErrFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
            return kErrPathNotFound;
        case EMFILE:
        case ENFILE:
            return kErrTooManyOpen;
        default:
            return kErrAccessDenied;
    }
}

// The host's words for an entry that is not a regular file.
const char* KindRefusal(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "is a directory";
    }
    if (S_ISLNK(mode)) {
        return "is a symbolic link";
    }
    return "not a regular file";
}

// May this user delete the entry from its directory? Write and search
// permission on the directory, and in a sticky directory ownership of the
// file or of the directory.
bool Deletable(const std::string& hostPath, const struct stat& file) {
    std::string dir = core::HostParent(hostPath);
    if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return false;
    }
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) {
        return false;
    }
    uid_t me = geteuid();
    if ((st.st_mode & S_ISVTX) != 0 && me != 0 && me != file.st_uid && me != st.st_uid) {
        return false;
    }
    return true;
}

struct OpenRequest {
    int accessFlags = O_RDONLY;  // O_RDONLY, O_WRONLY or O_RDWR
    bool deletable = false;      // the directory must let us delete it
    bool create = false;         // make it when missing
    bool truncate = false;       // cut to length 0 once opened
    bool append = false;
};

bool WantsWrite(const OpenRequest& request) { return request.accessFlags != O_RDONLY; }

// Opens the regular file at hostPath as asked, or returns -1 with a DOS
// error code in `error`.
int OpenRegular(const std::string& hostPath, const OpenRequest& request, WORD& error) {
    int flags = request.accessFlags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    if (request.append) {
        flags |= O_APPEND;
    }
    struct stat before;
    if (lstat(hostPath.c_str(), &before) != 0) {
        if (errno != ENOENT || !request.create) {
            core::RecordError(errno);
            error = DosError(errno);
            return -1;
        }
        int fd = open(hostPath.c_str(), flags | O_CREAT | O_EXCL, 0666);
        if (fd < 0) {
            core::RecordError(errno);
            error = DosError(errno);
            return -1;
        }
        struct stat made;
        if (fstat(fd, &made) != 0 || !S_ISREG(made.st_mode)) {
            close(fd);
            error = kErrAccessDenied;
            return -1;
        }
        return fd;
    }
    if (!S_ISREG(before.st_mode)) {
        core::RecordRefusal(KindRefusal(before.st_mode));
        error = kErrAccessDenied;
        return -1;
    }
    // Read-only as DOS sees it: no write permission bit at all. Root would
    // be let through by the system, DOS would not.
    if (WantsWrite(request) && (before.st_mode & 0222) == 0) {
        core::RecordRefusal("read-only");
        error = kErrAccessDenied;
        return -1;
    }
    // A file longer than a handle's positions can tell is never opened for
    // writing: nobody could write over all of it.
    if (WantsWrite(request) && before.st_size > INT32_MAX) {
        core::RecordRefusal("larger than 2 GiB");
        error = kErrAccessDenied;
        return -1;
    }
    if (request.deletable && !Deletable(hostPath, before)) {
        core::RecordError(EACCES);
        error = kErrAccessDenied;
        return -1;
    }
    // Non-blocking, so that an entry swapped for a FIFO meanwhile cannot hang
    // the open; the fstat below refuses it.
    int fd = open(hostPath.c_str(), flags | O_NONBLOCK);
    if (fd < 0) {
        core::RecordError(errno);
        error = errno == ELOOP ? kErrAccessDenied : DosError(errno);
        return -1;
    }
    struct stat after;
    bool same = fstat(fd, &after) == 0 && S_ISREG(after.st_mode) &&
                after.st_dev == before.st_dev && after.st_ino == before.st_ino &&
                !(WantsWrite(request) &&
                  ((after.st_mode & 0222) == 0 || after.st_size > INT32_MAX));
    int fl = fcntl(fd, F_GETFL);
    if (!same || fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        core::RecordRefusal("changed while being opened");
        close(fd);
        error = kErrAccessDenied;
        return -1;
    }
    if (request.truncate) {
        int r;
        do {
            r = ftruncate(fd, 0);
        } while (r != 0 && errno == EINTR);
        if (r != 0) {
            core::RecordError(errno);
            error = DosError(errno);
            close(fd);
            return -1;
        }
    }
    return fd;
}

HFILE Register(int fd, bool changed) {
    std::map<int, OpenHandle>& handles = Handles();
    for (int h = kFirstHandle; h <= kLastHandle; ++h) {
        if (handles.find(h) == handles.end()) {
            handles[h] = OpenHandle{fd, changed};
            return h;
        }
    }
    return HFILE_ERROR;
}

// Brings the file's data to the device.
bool Commit(int fd) {
    int r;
    do {
        r = fdatasync(fd);
    } while (r != 0 && errno == EINTR);
    if (r != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
        do {
            r = fsync(fd);
        } while (r != 0 && errno == EINTR);
    }
    return r == 0;
}

void CopyCut(char* dst, std::size_t size, const char* src) {
    std::size_t n = std::strlen(src);
    if (n >= size) {
        n = size - 1;
    }
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

}  // namespace

const char* DosErrorText() { return LastErrorText().c_str(); }

namespace core {

void RecordError(int err) { LastErrorText() = std::strerror(err); }

void RecordRefusal(const char* text) { LastErrorText() = text != nullptr ? text : ""; }

}  // namespace core

HFILE OpenFile(const char* path, OFSTRUCT* of, UINT style) {
    OFSTRUCT scratch;
    if (of == nullptr) {
        of = &scratch;
    }
    std::memset(of, 0, sizeof *of);
    of->cBytes = static_cast<BYTE>(sizeof *of);
    of->fFixedDisk = 1;

    core::ResolvedPath resolved;
    bool ok = core::ResolveDosPath(path, resolved);
    CopyCut(of->szPathName, sizeof of->szPathName,
            ok ? resolved.dosPath.c_str() : (path != nullptr ? path : ""));
    if (!ok) {
        core::RecordRefusal("no such drive or path");
        bool badDrive = path != nullptr && std::strlen(path) >= 2 && path[1] == ':' &&
                        std::strlen(path) <= static_cast<std::size_t>(kMaxDosPath);
        of->nErrCode = badDrive ? kErrInvalidDrive : kErrPathNotFound;
        if (badDrive) {
            // A mapped drive with a name that has no host form is a path fault.
            char letter = AsciiUpper(path[0]);
            if (MappedDrives().find(letter) != std::string::npos) {
                of->nErrCode = kErrPathNotFound;
            }
        }
        return HFILE_ERROR;
    }
    const std::string& host = resolved.hostPath;

    if ((style & OF_DELETE) != 0) {
        struct stat st;
        if (lstat(host.c_str(), &st) != 0) {
            core::RecordError(errno);
            of->nErrCode = DosError(errno);
            return HFILE_ERROR;
        }
        if (!S_ISREG(st.st_mode)) {
            core::RecordRefusal(KindRefusal(st.st_mode));
            of->nErrCode = kErrAccessDenied;
            return HFILE_ERROR;
        }
        if (unlink(host.c_str()) != 0) {
            core::RecordError(errno);
            of->nErrCode = DosError(errno);
            return HFILE_ERROR;
        }
        return 1;
    }

    OpenRequest request;
    switch (style & 0x3) {
        case OF_READ:
            request.accessFlags = O_RDONLY;
            break;
        case OF_WRITE:
            request.accessFlags = O_WRONLY;
            break;
        case OF_READWRITE:
            request.accessFlags = O_RDWR;
            request.deletable = true;
            break;
        default:
            of->nErrCode = kErrInvalidAccess;
            return HFILE_ERROR;
    }
    WORD error = 0;
    int fd = OpenRegular(host, request, error);
    if (fd < 0) {
        of->nErrCode = error;
        return HFILE_ERROR;
    }
    if ((style & OF_EXIST) != 0) {
        close(fd);
        return 1;
    }
    HFILE handle = Register(fd, false);
    if (handle == HFILE_ERROR) {
        core::RecordError(EMFILE);
        close(fd);
        of->nErrCode = kErrTooManyOpen;
    }
    return handle;
}

int _lread(HFILE file, void* buffer, UINT count) {
    OpenHandle* h = Find(file);
    if (h == nullptr || (buffer == nullptr && count != 0)) {
        return -1;
    }
    std::size_t want = count > static_cast<UINT>(INT_MAX) ? INT_MAX : count;
    char* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < want) {
        ssize_t n = read(h->fd, out + done, want - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // A short count means the end of the file; a failure is none.
            core::RecordError(errno);
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<int>(done);
}

int _lwrite(HFILE file, const void* buffer, UINT count) {
    OpenHandle* h = Find(file);
    if (h == nullptr) {
        return -1;
    }
    if (g_writesLeft == 0) {
        core::RecordError(EIO);
        return -1;
    }
    if (count == 0) {
        if (g_writesLeft > 0) {
            --g_writesLeft;
        }
        return 0;
    }
    if (buffer == nullptr) {
        return -1;
    }
    std::size_t want = count > static_cast<UINT>(INT_MAX) ? INT_MAX : count;
    const char* in = static_cast<const char*>(buffer);
    h->changed = true;
    std::size_t done = 0;
    while (done < want) {
        ssize_t n = write(h->fd, in + done, want - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            core::RecordError(errno);
            return done > 0 ? static_cast<int>(done) : -1;
        }
        done += static_cast<std::size_t>(n);
    }
    if (g_writesLeft > 0) {
        --g_writesLeft;
    }
    core::NoteWrite(file);
    return static_cast<int>(done);
}

LONG _llseek(HFILE file, LONG offset, int origin) {
    OpenHandle* h = Find(file);
    if (h == nullptr) {
        return -1;
    }
    int whence;
    switch (origin) {
        case 0:
            whence = SEEK_SET;
            break;
        case 1:
            whence = SEEK_CUR;
            break;
        case 2:
            whence = SEEK_END;
            break;
        default:
            return -1;
    }
    off_t at = lseek(h->fd, offset, whence);
    if (at < 0 || at > INT32_MAX) {
        core::RecordError(at < 0 ? errno : EOVERFLOW);
        return -1;
    }
    return static_cast<LONG>(at);
}

HFILE _lclose(HFILE file) {
    auto it = Handles().find(file);
    if (it == Handles().end()) {
        return HFILE_ERROR;
    }
    OpenHandle h = it->second;
    Handles().erase(it);
    bool ok = true;
    if (h.changed) {
        ok = Commit(h.fd);
        if (ok) {
            ++g_commits;
        } else {
            core::RecordError(errno);
        }
    }
    if (close(h.fd) != 0 && errno != EINTR) {
        core::RecordError(errno);
        ok = false;
    }
    return ok ? 0 : HFILE_ERROR;
}

// ---- Stamp, length and size ------------------------------------------------

int DosGetFTime(HFILE file, WORD* time, WORD* date) {
    OpenHandle* h = Find(file);
    struct stat st;
    if (h == nullptr || time == nullptr || date == nullptr || fstat(h->fd, &st) != 0) {
        return -1;
    }
    std::time_t when = st.st_mtim.tv_sec;
    struct tm local;
    if (localtime_r(&when, &local) == nullptr) {
        return -1;
    }
    int year = local.tm_year + 1900;
    if (year < 1980) {
        *time = 0;
        *date = static_cast<WORD>((1 << 5) | 1);  // 1 January 1980
        return 0;
    }
    if (year > 2107) {
        *time = static_cast<WORD>((23 << 11) | (59 << 5) | 29);
        *date = static_cast<WORD>((127 << 9) | (12 << 5) | 31);
        return 0;
    }
    *time = static_cast<WORD>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    *date = static_cast<WORD>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    return 0;
}

int DosSetFTime(HFILE file, WORD time, WORD date) {
    OpenHandle* h = Find(file);
    if (h == nullptr) {
        return -1;
    }
    struct tm local {};
    local.tm_year = (date >> 9) + 1980 - 1900;
    local.tm_mon = ((date >> 5) & 0x0F) - 1;
    local.tm_mday = date & 0x1F;
    local.tm_hour = time >> 11;
    local.tm_min = (time >> 5) & 0x3F;
    local.tm_sec = (time & 0x1F) * 2;
    local.tm_isdst = -1;
    std::time_t when = mktime(&local);
    if (when == static_cast<std::time_t>(-1)) {
        return -1;
    }
    struct timespec times[2];
    times[0].tv_sec = when;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    return futimens(h->fd, times) == 0 ? 0 : -1;
}

LONG DosFileLength(HFILE file) {
    OpenHandle* h = Find(file);
    if (h == nullptr) {
        return -1;
    }
    off_t here = lseek(h->fd, 0, SEEK_CUR);
    if (here < 0) {
        return -1;
    }
    off_t end = lseek(h->fd, 0, SEEK_END);
    off_t back = lseek(h->fd, here, SEEK_SET);
    if (end < 0 || back != here || end > INT32_MAX) {
        return -1;
    }
    return static_cast<LONG>(end);
}

int DosChangeSize(HFILE file, LONG length) {
    OpenHandle* h = Find(file);
    if (h == nullptr || length < 0) {
        return -1;
    }
    h->changed = true;
    int r;
    do {
        r = ftruncate(h->fd, length);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        core::RecordError(errno);
    }
    return r == 0 ? 0 : -1;
}

// ---- Streams -----------------------------------------------------------------

struct DosStream {
    HFILE file;
};

namespace {

std::set<DosStream*>& Streams() {
    static std::set<DosStream*> streams;
    return streams;
}

bool LiveStream(DosStream* stream) {
    return stream != nullptr && Streams().count(stream) != 0;
}

}  // namespace

DosStream* DosOpenStream(const char* path, const char* mode) {
    if (mode == nullptr) {
        return nullptr;
    }
    OpenRequest request;
    bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
        case 'r':
            request.accessFlags = plus ? O_RDWR : O_RDONLY;
            break;
        case 'w':
            request.accessFlags = plus ? O_RDWR : O_WRONLY;
            request.create = true;
            request.truncate = true;
            break;
        case 'a':
            request.accessFlags = plus ? O_RDWR : O_WRONLY;
            request.create = true;
            request.append = true;
            break;
        default:
            return nullptr;
    }
    core::ResolvedPath resolved;
    if (!core::ResolveDosPath(path, resolved)) {
        return nullptr;
    }
    WORD error = 0;
    int fd = OpenRegular(resolved.hostPath, request, error);
    if (fd < 0) {
        return nullptr;
    }
    HFILE handle = Register(fd, request.truncate);
    if (handle == HFILE_ERROR) {
        close(fd);
        return nullptr;
    }
    DosStream* stream = new DosStream{handle};
    Streams().insert(stream);
    return stream;
}

HFILE DosStreamHandle(DosStream* stream) {
    return LiveStream(stream) ? stream->file : HFILE_ERROR;
}

int DosCloseStream(DosStream* stream) {
    if (!LiveStream(stream)) {
        return -1;
    }
    Streams().erase(stream);
    HFILE file = stream->file;
    delete stream;
    return _lclose(file) == 0 ? 0 : -1;
}

// ---- Seams -----------------------------------------------------------------

namespace testing {

void FailWritesAfter(int okWrites) { g_writesLeft = okWrites < 0 ? -1 : okWrites; }

int OpenHandles() { return static_cast<int>(Handles().size()); }

int Commits() { return g_commits; }

}  // namespace testing
}  // namespace host
