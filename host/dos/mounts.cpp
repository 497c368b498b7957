// Small files of the kernel's, and the mount table.

#include "host/dos/mounts.h"

#include <cerrno>

#include <fcntl.h>

#include "host/dos/sys.h"

namespace host::core {
namespace {

// A field of the mount table, its blanks and backslashes written as octal
// escapes ("\040").
std::string Unescaped(const std::string& field) {
    const auto octal = [&](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
            field[i + 1] <= '3' && octal(i + 2) && octal(i + 3)) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

}  // namespace

bool ReadSmallFile(int dirFd, const char* path, std::string& text) {
    text.clear();
    const int fd = sys::OpenAt(dirFd, path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    char buffer[8192];
    bool ok = true;
    for (;;) {
        const ssize_t n = sys::Read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > (std::size_t{1} << 24)) {
            ok = false;
            break;
        }
    }
    const int saved = errno;
    sys::Close(fd);
    errno = saved;
    return ok;
}

std::vector<Mount> MountTable() {
    std::vector<Mount> mounts;
    std::string table;
    if (!ReadSmallFile(AT_FDCWD, "/proc/self/mountinfo", table)) {
        return mounts;
    }
    std::size_t at = 0;
    while (at < table.size()) {
        std::size_t end = table.find('\n', at);
        if (end == std::string::npos) {
            end = table.size();
        }
        const std::string line = table.substr(at, end - at);
        at = end + 1;
        // "ID PARENT MAJ:MIN ROOT POINT OPTIONS [TAGS...] - TYPE SOURCE OPTIONS"
        std::vector<std::string> fields;
        for (std::size_t from = 0; from < line.size();) {
            std::size_t blank = line.find(' ', from);
            if (blank == std::string::npos) {
                blank = line.size();
            }
            fields.push_back(line.substr(from, blank - from));
            from = blank + 1;
        }
        for (std::size_t i = 6; i + 2 < fields.size(); ++i) {
            if (fields[i] == "-") {
                mounts.push_back(Mount{fields[0], fields[2], Unescaped(fields[4]),
                                       Unescaped(fields[i + 1]), Unescaped(fields[i + 2])});
                break;
            }
        }
    }
    return mounts;
}

}  // namespace host::core
