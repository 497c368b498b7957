// Standard error as a terminal, and the hook on writes through file handles
// by which a console program shows progress.

#include <functional>

#include <sys/ioctl.h>
#include <unistd.h>

#include "host/console.h"
#include "host/dos/internal.h"

namespace host {
namespace {

std::function<void(HFILE)>& WriteHook() {
    static std::function<void(HFILE)> hook;
    return hook;
}

}  // namespace

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

int StderrColumns() {
    struct winsize size;
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}

void WatchWrites(std::function<void(HFILE file)> hook) { WriteHook() = std::move(hook); }

namespace core {

void NoteWrite(HFILE file) {
    if (WriteHook()) {
        WriteHook()(file);
    }
}

}  // namespace core
}  // namespace host
