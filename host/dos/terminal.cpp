// Standard error as a terminal.

#include <cerrno>
#include <string>

#include <sys/ioctl.h>
#include <unistd.h>

#include "host/console.h"

namespace host {
bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

int StderrColumns() {
    struct winsize size;
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}

void WriteStderr(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;  // nowhere to tell it
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace host
