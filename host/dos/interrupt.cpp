// Interruptions: SIGINT, SIGTERM and SIGHUP. As Ctrl-Break did under
// MS-DOS, the first one makes the file calls that follow it fail, so that
// a wipe under way stops at its next block and keeps its file; the program
// then ends on its own. A second one ends the process at once.

#include <atomic>
#include <cerrno>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "host/console.h"
#include "host/dos/internal.h"

namespace host {
namespace {

volatile sig_atomic_t g_signal = 0;
// The last words, swapped whole: the handler runs on the thread that sets
// them, so it sees the old text or the new one, never a half.
std::atomic<std::string*> g_lastWords{nullptr};

void WriteLastWords() {
    const std::string* words = g_lastWords.load();
    if (words == nullptr) {
        return;
    }
    std::size_t done = 0;
    while (done < words->size()) {
        const ssize_t n = write(2, words->data() + done, words->size() - done);
        if (n <= 0 && errno != EINTR) {
            return;
        }
        done += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}
int g_pipe[2] = {-1, -1};  // a byte goes in when the first signal comes

void OnSignal(int signal) {
    if (g_signal != 0) {
        // The second: at once, as if never caught, once the last words are
        // out.
        WriteLastWords();
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        sigaction(signal, &standard, nullptr);
        raise(signal);
        return;
    }
    g_signal = signal;
    if (g_pipe[1] >= 0) {
        const int saved = errno;
        const char byte = 1;
        [[maybe_unused]] ssize_t n = write(g_pipe[1], &byte, 1);
        errno = saved;
    }
}

}  // namespace

void CatchInterruptions() {
    if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
    }
    struct sigaction caught {};
    caught.sa_handler = OnSignal;
    sigemptyset(&caught.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &caught, nullptr);
    }
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    sigemptyset(&ignored.sa_mask);
    sigaction(SIGXFSZ, &ignored, nullptr);
}

int Interruption() { return g_signal; }

void SetLastWords(const std::string& text) {
    std::string* words = text.empty() ? nullptr : new std::string(text);
    delete g_lastWords.exchange(words);
}

int InterruptionFd() { return g_pipe[0]; }

namespace core {

bool Interrupted() { return g_signal != 0; }

void ResetInterruption() {
    g_signal = 0;
    SetLastWords(std::string());
    char drain[16];
    while (g_pipe[0] >= 0 && read(g_pipe[0], drain, sizeof drain) > 0) {
    }
}

}  // namespace core
}  // namespace host
