// Host directories opened for the *at calls whatever the length of their
// path: one the system takes whole goes in one call, a longer one a piece at
// a time, each piece opened below the one before. Entries are looked at the
// same way.

#include <climits>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#include "host/dos/calls.h"
#include "host/dos/internal.h"

namespace host::core {
namespace {

// A host path is opened a piece at a time when it is longer than this, so
// that paths of any length can be reached.
constexpr std::size_t kOpenChunk = 1024;

}  // namespace

Result<Fd> OpenHostDirectory(const std::string& hostDir) {
    const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    if (hostDir.size() < kOpenChunk) {
        return OpenAt(AT_FDCWD, hostDir.c_str(), flags);
    }
    // A piece at a time, each of whole names: every piece short enough for
    // the system, names and ".." taken as the system takes them.
    Result<Fd> fd = OpenAt(AT_FDCWD, hostDir[0] == '/' ? "/" : ".", flags);
    std::size_t at = 0;
    while (fd.ok() && at < hostDir.size()) {
        while (at < hostDir.size() && hostDir[at] == '/') {
            ++at;
        }
        std::size_t cut = at;
        while (cut < hostDir.size()) {
            std::size_t next = hostDir.find('/', cut + 1);
            if (next == std::string::npos) {
                next = hostDir.size();
            }
            if (next - at > kOpenChunk && cut > at) {
                break;
            }
            cut = next;
        }
        if (cut == at) {
            break;
        }
        // The piece above is closed once the one below is open (or not).
        fd = OpenAt(fd.value().Get(), hostDir.substr(at, cut - at).c_str(), flags);
        at = cut;
    }
    return fd;
}

Result<struct stat> StatHostEntry(const std::string& hostPath) {
    if (hostPath.size() < PATH_MAX) {
        return StatAt(AT_FDCWD, hostPath.c_str(), AT_SYMLINK_NOFOLLOW);
    }
    std::string parentPath;
    std::string name;
    SplitHostPath(hostPath, parentPath, name);
    const Result<Fd> parent = OpenHostDirectory(parentPath);
    if (!parent.ok()) {
        return parent.fault();
    }
    return StatAt(parent.value().Get(), name.c_str(), AT_SYMLINK_NOFOLLOW);
}

}  // namespace host::core
