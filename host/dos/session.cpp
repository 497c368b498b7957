// Messages kept for the next start. One file, each message its caption and
// its text, each ended by a record separator; written by appending, so a
// message kept while the file is read is never lost.

#include "host/session.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/dos/internal.h"
#include "host/dos/sys.h"

namespace host {
namespace {

constexpr char kUnit = '\x1f';    // between caption and text
constexpr char kRecord = '\x1e';  // after each message

std::string StateDirectory() {
    const std::string base = core::UserBaseDirectory("XDG_STATE_HOME", ".local/state");
    return base.empty() ? base : core::JoinHostPath(base, "tirvane");
}

std::string UnshownPath() {
    const std::string dir = StateDirectory();
    return dir.empty() ? std::string() : dir + "/unshown";
}

// Makes the directory and the ones above it as needed.
bool MakeDirectories(const std::string& dir) {
    struct stat st;
    if (sys::FstatAt(AT_FDCWD, dir.c_str(), &st, 0) == 0) {
        return S_ISDIR(st.st_mode);
    }
    const std::string parent = core::HostParent(dir);
    if (parent != dir && !MakeDirectories(parent)) {
        return false;
    }
    return sys::MkdirAt(AT_FDCWD, dir.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

void KeepUnshownMessage(const std::string& caption, const std::string& text) {
    const std::string path = UnshownPath();
    if (path.empty() || !MakeDirectories(core::HostParent(path))) {
        return;
    }
    const int fd = sys::OpenAt(AT_FDCWD, path.c_str(),
                               O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return;
    }
    const std::string record = caption + kUnit + text + kRecord;
    std::size_t done = 0;
    while (done < record.size()) {
        const ssize_t n = sys::Write(fd, record.data() + done, record.size() - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    sys::Fsync(fd);
    sys::Close(fd);
}

std::vector<UnshownMessage> TakeUnshownMessages() {
    std::vector<UnshownMessage> messages;
    const std::string path = UnshownPath();
    const int fd =
        path.empty() ? -1 : sys::OpenAt(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return messages;
    }
    std::string contents;
    char buffer[4096];
    ssize_t n;
    while ((n = sys::Read(fd, buffer, sizeof buffer)) > 0 && contents.size() < (1u << 20)) {
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    sys::Close(fd);
    sys::UnlinkAt(AT_FDCWD, path.c_str());
    std::size_t at = 0;
    for (std::size_t end; (end = contents.find(kRecord, at)) != std::string::npos; at = end + 1) {
        const std::string record = contents.substr(at, end - at);
        const std::size_t unit = record.find(kUnit);
        if (unit != std::string::npos) {
            messages.push_back(UnshownMessage{record.substr(0, unit), record.substr(unit + 1)});
        }
    }
    return messages;
}

}  // namespace host
