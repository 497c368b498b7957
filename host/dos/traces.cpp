// The desktop's traces of a wiped file: its thumbnails in the user's cache
// and its bookmark in the recent files (the text work is traces_text.cpp).
//
// A thumbnail is named by the MD5 of the file's URI; it is the file's only
// when its "Thumb::URI" text says that URI too. The URI is tried as written
// with only the unreserved characters kept and with every character a URI
// path may hold kept, since writers differ, and for the file's path as named
// and as its directory's links lead.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/dos/internal.h"
#include "host/dos/sys.h"
#include "host/dos/traces_text.h"
#include "host/traces.h"

namespace host {
namespace {

// A thumbnail is a small picture; anything larger is no thumbnail of ours.
constexpr off_t kLargestThumbnail = off_t{64} << 20;
// The recent files of a busy desktop run to a few MiB.
constexpr off_t kLargestRecentFiles = off_t{256} << 20;

const char* const kSizeFolders[] = {"normal", "large", "x-large", "xx-large"};

// A thumbnail is opened without following a link, and never as a terminal.
constexpr int kOpenFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Reads the whole open file of `size` bytes (as it stood). False on a
// failed read.
bool ReadAll(int fd, off_t size, std::string& contents) {
    contents.clear();
    contents.reserve(static_cast<std::size_t>(size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = sys::Read(fd, buffer, sizeof buffer);
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        contents.append(buffer, static_cast<std::size_t>(n));
    }
}

bool WriteAll(int fd, const std::string& contents) {
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = sys::Write(fd, contents.data() + done, contents.size() - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes zeros over the open file's `size` bytes.
bool WriteZeros(int fd, off_t size) {
    static const char zeros[65536] = {};
    off_t done = 0;
    while (done < size) {
        const off_t left = size - done;
        const std::size_t count =
            left < static_cast<off_t>(sizeof zeros) ? static_cast<std::size_t>(left) : sizeof zeros;
        const ssize_t n = sys::Pwrite(fd, zeros, count, done);
        if (n <= 0) {
            return false;
        }
        done += n;
    }
    return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string Cause(const char* what) {
    return std::string(what) + " (" + std::strerror(errno) + "); left as it is";
}

// A thumbnail of a file gone, found in a folder.
struct Found {
    std::size_t file = 0;    // which of the files gone
    std::size_t folder = 0;  // which folder
    std::string name;
    struct stat st {};
    bool written = false;  // overwritten, not yet on the device
    bool left = false;     // kept, with a note
};

// A folder of the thumbnail cache, open.
struct Folder {
    std::string path;
    int fd = -1;
};

// Whether the thumbnail in the folder open at dirFd is the one of `uri`: a
// regular file, a PNG whose text says that URI. With `overwrite`, one that
// is the file's only name is overwritten with zeros at once (not yet
// brought to the device).
bool TakeThumbnail(int dirFd, const std::string& uri, bool overwrite, Found& thumbnail) {
    const char* name = thumbnail.name.c_str();
    int fd = overwrite ? sys::OpenAt(dirFd, name, O_RDWR | kOpenFlags) : -1;
    const bool writable = fd >= 0;
    if (!writable) {
        fd = sys::OpenAt(dirFd, name, O_RDONLY | kOpenFlags);
    }
    if (fd < 0) {
        return false;  // none, or not one to be opened as a thumbnail
    }
    struct stat& st = thumbnail.st;
    std::string png;
    std::string text;
    const bool ours = sys::Fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                      st.st_size <= kLargestThumbnail && ReadAll(fd, st.st_size, png) &&
                      core::PngText(png, "Thumb::URI", text) && text == uri;
    if (ours && overwrite && st.st_nlink == 1) {
        thumbnail.written = writable && WriteZeros(fd, st.st_size);
        thumbnail.left = !thumbnail.written;
    }
    if (sys::Close(fd) != 0 && thumbnail.written) {
        thumbnail.written = false;
        thumbnail.left = true;
    }
    return ours;
}

// Brings the thumbnails found, overwritten, to the device together (one
// syncfs for each file system where it reaches the device; elsewhere, or
// when it fails, each with its own fdatasync), then removes them; one
// whose overwrite failed is kept, with a note. Another name of the same
// picture keeps it whatever is written here: that name is not ours to
// spoil, and a thumbnail with one is only removed.
void RemoveThumbnails(const std::vector<Folder>& folders, std::vector<Found>& found,
                      std::vector<DesktopTraces>& out) {
    auto leave = [&](Found& thumbnail, const char* what) {
        thumbnail.left = true;
        out[thumbnail.file].notes.push_back(TraceNote{
            core::JoinHostPath(folders[thumbnail.folder].path, thumbnail.name), Cause(what)});
    };
    // Opens the thumbnail again for writing: -1 when it is not the one found.
    auto reopen = [&](const Found& thumbnail) {
        const int fd = sys::OpenAt(folders[thumbnail.folder].fd, thumbnail.name.c_str(),
                                   O_WRONLY | kOpenFlags);
        struct stat opened;
        if (fd >= 0 && (sys::Fstat(fd, &opened) != 0 || !SameFile(opened, thumbnail.st))) {
            sys::Close(fd);
            return -1;
        }
        return fd;
    };
    for (Found& thumbnail : found) {
        if (thumbnail.left) {
            thumbnail.left = false;
            leave(thumbnail, "could not be overwritten");
        }
    }
    std::vector<dev_t> synced;  // the file systems brought to the device whole
    std::vector<dev_t> tried;
    for (const Found& thumbnail : found) {
        const dev_t dev = thumbnail.st.st_dev;
        if (!thumbnail.written || thumbnail.left ||
            std::find(tried.begin(), tried.end(), dev) != tried.end()) {
            continue;
        }
        tried.push_back(dev);
        const int fd = folders[thumbnail.folder].fd;
        if (core::SyncfsReachesTheDevice(fd) && sys::Syncfs(fd) == 0) {
            synced.push_back(dev);
        }
    }
    for (Found& thumbnail : found) {
        if (!thumbnail.written || thumbnail.left ||
            std::find(synced.begin(), synced.end(), thumbnail.st.st_dev) != synced.end()) {
            continue;
        }
        const int fd = reopen(thumbnail);
        const bool flushed = fd >= 0 && sys::Fdatasync(fd) == 0;
        if ((fd >= 0 && sys::Close(fd) != 0) || !flushed) {
            leave(thumbnail, "could not be overwritten");
        }
    }
    for (Found& thumbnail : found) {
        if (thumbnail.left) {
            continue;
        }
        const int dirFd = folders[thumbnail.folder].fd;
        struct stat now;
        if (sys::FstatAt(dirFd, thumbnail.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameFile(thumbnail.st, now)) {
            continue;  // replaced meanwhile: what is there now is not the one looked at
        }
        if (sys::UnlinkAt(dirFd, thumbnail.name.c_str()) != 0) {
            leave(thumbnail, "could not be removed");
            continue;
        }
        ++out[thumbnail.file].thumbnails;
    }
}

// The folders of the thumbnail cache: each size, and each program's folder
// of failed attempts.
std::vector<std::string> ThumbnailFolders() {
    std::vector<std::string> folders;
    const std::string cache = core::UserBaseDirectory("XDG_CACHE_HOME", ".cache");
    if (cache.empty()) {
        return folders;
    }
    const std::string base = core::JoinHostPath(cache, "thumbnails");
    for (const char* size : kSizeFolders) {
        folders.push_back(core::JoinHostPath(base, size));
    }
    const std::string fail = core::JoinHostPath(base, "fail");
    const int failFd = sys::OpenAt(AT_FDCWD, fail.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (failFd < 0) {
        return folders;
    }
    std::vector<std::string> names;
    if (sys::ReadNames(failFd, names) == 0) {
        for (const std::string& name : names) {
            struct stat st;
            if (sys::FstatAt(failFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(st.st_mode)) {
                folders.push_back(core::JoinHostPath(fail, name));
            }
        }
    }
    sys::Close(failFd);
    return folders;
}

// The names each file may go by, and the thumbnails' names for them.
struct Gone {
    std::vector<std::string> paths;  // as named, and as its directory's links lead
    std::vector<std::string> uris;   // every way of writing them as a URI
};

// Up to this many thumbnails are looked for in a folder by name; more, in
// one listing of the folder.
constexpr std::size_t kLookUpsPerFolder = 16;

void ForgetThumbnails(const std::vector<Gone>& files, bool overwrite,
                      std::vector<DesktopTraces>& out) {
    std::size_t lookUps = 0;
    for (const Gone& file : files) {
        lookUps += file.uris.size();
    }
    std::vector<Folder> folders;
    std::vector<Found> found;
    for (const std::string& path : ThumbnailFolders()) {
        const int dirFd = sys::OpenAt(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0) {
            continue;
        }
        folders.push_back(Folder{path, dirFd});
        std::vector<std::string> listed;
        const bool listing = lookUps > kLookUpsPerFolder && sys::ReadNames(dirFd, listed) == 0;
        const std::unordered_set<std::string> names(listed.begin(), listed.end());
        for (std::size_t i = 0; i < files.size(); ++i) {
            for (const std::string& uri : files[i].uris) {
                Found thumbnail;
                thumbnail.file = i;
                thumbnail.folder = folders.size() - 1;
                thumbnail.name = core::Md5Hex(uri) + ".png";
                if ((!listing || names.count(thumbnail.name) != 0) &&
                    TakeThumbnail(dirFd, uri, overwrite, thumbnail)) {
                    found.push_back(std::move(thumbnail));
                }
            }
        }
    }
    RemoveThumbnails(folders, found, out);
    for (const Folder& folder : folders) {
        sys::Close(folder.fd);
    }
}

// How a replacement of the recent files ended.
enum class Replaced { Done, Changed, Failed };

// Writes the recent files anew at `path` (in the directory open at dirFd)
// with `text`, as the file `was` stood: its mode and owner; not when the
// file has changed since it was read. A note when it failed.
Replaced ReplaceRecentFiles(const std::string& path, int dirFd, const std::string& text,
                            const struct stat& was, DesktopTraces& out) {
    std::string dir;
    std::string name;
    core::SplitHostPath(path, dir, name);
    std::string temp = core::JoinHostPath(dir, "." + name + ".XXXXXX");
    const int fd = sys::MakeTemporary(temp);
    if (fd < 0) {
        out.notes.push_back(TraceNote{path, Cause("could not be written anew")});
        return Replaced::Failed;
    }
    const bool owned = (was.st_uid == geteuid() && was.st_gid == getegid()) ||
                       sys::Fchown(fd, was.st_uid, was.st_gid) == 0;
    bool ok = owned && sys::Fchmod(fd, was.st_mode & 07777) == 0 && WriteAll(fd, text) &&
              sys::Fdatasync(fd) == 0;
    std::string why = ok ? std::string() : Cause("could not be written anew");
    if (sys::Close(fd) != 0 && ok) {
        ok = false;
        why = Cause("could not be written anew");
    }
    // Changed meanwhile by the desktop: its new text is not the one cut.
    struct stat now;
    const bool unchanged = sys::FstatAt(AT_FDCWD, path.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                           SameFile(now, was) && now.st_size == was.st_size &&
                           now.st_mtim.tv_sec == was.st_mtim.tv_sec &&
                           now.st_mtim.tv_nsec == was.st_mtim.tv_nsec;
    if (ok && unchanged) {
        if (sys::RenameAt(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str()) == 0) {
            sys::Fsync(dirFd);
            return Replaced::Done;
        }
        why = Cause("could not be renamed into place");
    }
    sys::UnlinkAt(AT_FDCWD, temp.c_str());
    if (ok && !unchanged) {
        return Replaced::Changed;
    }
    out.notes.push_back(TraceNote{path, why});
    return Replaced::Failed;
}

// What the recent files held when last read without a bookmark of the
// files asked for: the file's identity and times, and the paths its
// bookmarks name. Unchanged, they need not be read again for files whose
// paths are not among them.
struct RecentSeen {
    bool valid = false;
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec modified {};
    struct timespec changed {};
    std::unordered_set<std::string> named;
};

RecentSeen& LastSeen() {
    static RecentSeen seen;
    return seen;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool StillAsSeen(const std::string& path, const struct stat& st) {
    const RecentSeen& seen = LastSeen();
    return seen.valid && seen.path == path && seen.dev == st.st_dev && seen.ino == st.st_ino &&
           seen.size == st.st_size && SameTime(seen.modified, st.st_mtim) &&
           SameTime(seen.changed, st.st_ctim);
}

void ForgetRecentEntries(const std::vector<Gone>& files, std::vector<DesktopTraces>& results) {
    DesktopTraces& out = results.front();  // the notes of the recent files
    std::vector<std::string> paths;
    for (const Gone& file : files) {
        paths.insert(paths.end(), file.paths.begin(), file.paths.end());
    }
    const std::string data = core::UserBaseDirectory("XDG_DATA_HOME", ".local/share");
    if (data.empty()) {
        return;
    }
    std::string path = core::JoinHostPath(data, "recently-used.xbel");
    struct stat link;
    if (sys::FstatAt(AT_FDCWD, path.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) {
        return;  // no recent files
    }
    // A link to the recent files: the file it leads to is replaced, in its
    // own directory, and the link stays.
    if (S_ISLNK(link.st_mode)) {
        const std::string target = sys::RealPath(path.c_str());
        if (target.empty()) {
            out.notes.push_back(TraceNote{path, Cause("leads nowhere that can be read")});
            return;
        }
        path = target;
    }
    // The desktop may write it meanwhile: read again, and cut again, a few
    // times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = sys::OpenAt(AT_FDCWD, path.c_str(),
                                   O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            if (errno != ENOENT) {
                out.notes.push_back(TraceNote{path, Cause("could not be read")});
            }
            return;
        }
        struct stat st;
        std::string text;
        std::string problem;
        const bool stated = sys::Fstat(fd, &st) == 0;
        if (stated && StillAsSeen(path, st) &&
            std::none_of(paths.begin(), paths.end(),
                         [](const std::string& p) { return LastSeen().named.count(p) != 0; })) {
            sys::Close(fd);
            return;
        }
        if (stated && !S_ISREG(st.st_mode)) {
            problem = "is not a regular file; left as it is";
        } else if (stated && st.st_size > kLargestRecentFiles) {
            problem = "is larger than 256 MiB; left as it is";
        } else if (!stated || !ReadAll(fd, st.st_size, text)) {
            problem = Cause("could not be read");
        }
        sys::Close(fd);
        if (!problem.empty()) {
            out.notes.push_back(TraceNote{path, problem});
            return;
        }
        const core::XbelCut cut = core::CutXbelBookmarks(text, paths);
        if (!cut.parsed) {
            out.notes.push_back(TraceNote{path, "could not be read as XML; left as it is"});
            return;
        }
        if (cut.removed == 0) {
            RecentSeen& seen = LastSeen();
            seen = RecentSeen{true,       path,       st.st_dev,  st.st_ino,
                              st.st_size, st.st_mtim, st.st_ctim, {}};
            seen.named.insert(cut.named.begin(), cut.named.end());
            return;
        }
        LastSeen().valid = false;
        const int dirFd = sys::OpenAt(AT_FDCWD, core::HostParent(path).c_str(),
                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0) {
            out.notes.push_back(TraceNote{path, Cause("could not be written anew")});
            return;
        }
        const Replaced replaced = ReplaceRecentFiles(path, dirFd, cut.text, st, out);
        sys::Close(dirFd);
        if (replaced == Replaced::Done) {
            for (std::size_t i = 0; i < files.size(); ++i) {
                for (const std::string& name : files[i].paths) {
                    if (std::find(cut.cut.begin(), cut.cut.end(), name) != cut.cut.end()) {
                        results[i].recentEntry = true;
                    }
                }
            }
        }
        if (replaced != Replaced::Changed) {
            return;
        }
    }
    out.notes.push_back(
        TraceNote{path, "kept changing while it was being written anew; left as it is"});
}

}  // namespace

std::vector<DesktopTraces> ForgetHostFilesTraces(const std::vector<std::string>& hostPaths,
                                                 bool overwrite) {
    std::vector<DesktopTraces> results(hostPaths.size());
    std::vector<Gone> files(hostPaths.size());
    std::unordered_map<std::string, std::string> realDirs;  // files of a run share directories
    for (std::size_t i = 0; i < hostPaths.size(); ++i) {
        const std::string& hostPath = hostPaths[i];
        if (hostPath.empty() || hostPath[0] != '/') {
            continue;
        }
        Gone& file = files[i];
        file.paths.push_back(hostPath);
        std::string dir;
        std::string name;
        core::SplitHostPath(hostPath, dir, name);
        auto known = realDirs.find(dir);
        if (known == realDirs.end()) {
            known = realDirs.emplace(dir, sys::RealPath(dir.c_str())).first;
        }
        if (!known->second.empty()) {
            const std::string resolved = core::JoinHostPath(known->second, name);
            if (resolved != hostPath) {
                file.paths.push_back(resolved);
            }
        }
        for (const std::string& path : file.paths) {
            for (core::UriEscaping escaping :
                 {core::UriEscaping::Unreserved, core::UriEscaping::PathChars}) {
                std::string uri = core::FileUri(path, escaping);
                if (std::find(file.uris.begin(), file.uris.end(), uri) == file.uris.end()) {
                    file.uris.push_back(std::move(uri));
                }
            }
        }
    }
    if (results.empty()) {
        return results;
    }
    ForgetThumbnails(files, overwrite, results);
    ForgetRecentEntries(files, results);
    return results;
}

DesktopTraces ForgetHostFileTraces(const std::string& hostPath, bool overwrite) {
    return ForgetHostFilesTraces({hostPath}, overwrite).front();
}

namespace core {

void ResetTraces() { LastSeen() = RecentSeen{}; }

}  // namespace core

DesktopTraces ForgetDesktopTraces(const char* dosPath, bool overwrite) {
    core::ResolvedPath resolved;
    if (!core::ResolveDosPath(dosPath, resolved) || resolved.name.empty()) {
        return DesktopTraces{};
    }
    return ForgetHostFileTraces(resolved.hostPath, overwrite);
}

}  // namespace host
