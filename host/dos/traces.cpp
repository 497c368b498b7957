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

// Overwrites the open file's `size` bytes with zeros and brings them to the
// device.
bool OverwriteWithZeros(int fd, off_t size) {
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
    return sys::Fdatasync(fd) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string Cause(const char* what) {
    return std::string(what) + " (" + std::strerror(errno) + "); left as it is";
}

// Removes the thumbnail `name` of the folder open at dirFd (known as
// `folder`) when its text names `uri`. 1 when removed, else 0.
int RemoveThumbnail(int dirFd, const std::string& folder, const std::string& name,
                    const std::string& uri, bool overwrite, DesktopTraces& out) {
    constexpr int kFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const int fd = sys::OpenAt(dirFd, name.c_str(), O_RDONLY | kFlags);
    if (fd < 0) {
        return 0;  // none, or not one to be opened as a thumbnail
    }
    const std::string shown = core::JoinHostPath(folder, name);
    struct stat st;
    std::string png;
    std::string text;
    const bool ours = sys::Fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                      st.st_size <= kLargestThumbnail && ReadAll(fd, st.st_size, png) &&
                      core::PngText(png, "Thumb::URI", text) && text == uri;
    sys::Close(fd);
    if (!ours) {
        return 0;
    }
    // Another name of the same picture keeps it whatever is written here:
    // that name is not ours to spoil.
    if (overwrite && st.st_nlink == 1) {
        const int writable = sys::OpenAt(dirFd, name.c_str(), O_WRONLY | kFlags);
        struct stat opened;
        bool done = writable >= 0 && sys::Fstat(writable, &opened) == 0 && SameFile(st, opened) &&
                    OverwriteWithZeros(writable, opened.st_size);
        const std::string why = done ? std::string() : Cause("could not be overwritten");
        if (writable >= 0 && sys::Close(writable) != 0) {
            done = false;
        }
        if (!done) {
            out.notes.push_back(
                TraceNote{shown, why.empty() ? Cause("could not be overwritten") : why});
            return 0;
        }
    }
    struct stat now;
    if (sys::FstatAt(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(st, now)) {
        return 0;  // replaced meanwhile: what is there now is not the one looked at
    }
    if (sys::UnlinkAt(dirFd, name.c_str()) != 0) {
        out.notes.push_back(TraceNote{shown, Cause("could not be removed")});
        return 0;
    }
    return 1;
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

void ForgetThumbnails(const std::vector<std::string>& paths, bool overwrite, DesktopTraces& out) {
    std::vector<std::string> uris;
    for (const std::string& path : paths) {
        for (core::UriEscaping escaping :
             {core::UriEscaping::Unreserved, core::UriEscaping::PathChars}) {
            const std::string uri = core::FileUri(path, escaping);
            if (std::find(uris.begin(), uris.end(), uri) == uris.end()) {
                uris.push_back(uri);
            }
        }
    }
    for (const std::string& folder : ThumbnailFolders()) {
        const int dirFd = sys::OpenAt(AT_FDCWD, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0) {
            continue;
        }
        for (const std::string& uri : uris) {
            out.thumbnails +=
                RemoveThumbnail(dirFd, folder, core::Md5Hex(uri) + ".png", uri, overwrite, out);
        }
        sys::Close(dirFd);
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

void ForgetRecentEntry(const std::vector<std::string>& paths, DesktopTraces& out) {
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
            return;
        }
        const int dirFd = sys::OpenAt(AT_FDCWD, core::HostParent(path).c_str(),
                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0) {
            out.notes.push_back(TraceNote{path, Cause("could not be written anew")});
            return;
        }
        const Replaced replaced = ReplaceRecentFiles(path, dirFd, cut.text, st, out);
        sys::Close(dirFd);
        if (replaced == Replaced::Done) {
            out.recentEntry = true;
        }
        if (replaced != Replaced::Changed) {
            return;
        }
    }
    out.notes.push_back(
        TraceNote{path, "kept changing while it was being written anew; left as it is"});
}

}  // namespace

DesktopTraces ForgetHostFileTraces(const std::string& hostPath, bool overwrite) {
    DesktopTraces out;
    if (hostPath.empty() || hostPath[0] != '/') {
        return out;
    }
    // The file as named, and as the links of its directory lead.
    std::vector<std::string> paths = {hostPath};
    std::string dir;
    std::string name;
    core::SplitHostPath(hostPath, dir, name);
    const std::string real = sys::RealPath(dir.c_str());
    if (!real.empty()) {
        const std::string resolved = core::JoinHostPath(real, name);
        if (resolved != hostPath) {
            paths.push_back(resolved);
        }
    }
    ForgetThumbnails(paths, overwrite, out);
    ForgetRecentEntry(paths, out);
    return out;
}

DesktopTraces ForgetDesktopTraces(const char* dosPath, bool overwrite) {
    core::ResolvedPath resolved;
    if (!core::ResolveDosPath(dosPath, resolved) || resolved.name.empty()) {
        return DesktopTraces{};
    }
    return ForgetHostFileTraces(resolved.hostPath, overwrite);
}

}  // namespace host
