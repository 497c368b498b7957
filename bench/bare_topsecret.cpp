// The system calls that tirvane-wipe makes for each file at TopSecret,
// bare, for the benchmark's floor: the look at the directory and the name,
// the open, its fstat and lease, the probe of the drawn name, the rename to
// it, the overwrite, the re-stamp, the rename to a name of the batch's own;
// every 128 files one syncfs, then each name looked at and removed, and
// the descriptors closed together.
//
//   bare_topsecret DIR FILE...   (every FILE in DIR)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bare_topsecret DIR FILE...\n");
        return 2;
    }
    signal(SIGIO, SIG_IGN);
    const int dir = open(argv[1], O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        std::perror(argv[1]);
        return 1;
    }
    char block[4096];
    std::memset(block, 'R', sizeof block);
    std::vector<int> fds;
    std::vector<std::string> waiting;
    struct stat st {};
    const struct timespec stamp[2] = {{946684800, 0}, {946684800, 0}};
    auto flush = [&] {
        if (fds.empty()) {
            return;
        }
        syncfs(fds.front());
        for (const std::string& name : waiting) {
            fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
            unlinkat(dir, name.c_str(), 0);
        }
        close_range(static_cast<unsigned>(fds.front()), static_cast<unsigned>(fds.back()), 0);
        fds.clear();
        waiting.clear();
    };
    for (int i = 2; i < argc; ++i) {
        const char* slash = std::strrchr(argv[i], '/');
        const char* name = slash != nullptr ? slash + 1 : argv[i];
        fstatat(AT_FDCWD, argv[1], &st, 0);
        fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW);
        const int fd = openat(dir, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            std::perror(argv[i]);
            return 1;
        }
        fstat(fd, &st);
        fcntl(fd, F_SETLEASE, F_WRLCK);
        fstatat(dir, "ABCDEFGH.IJK", &st, AT_SYMLINK_NOFOLLOW);
        fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW);
        renameat2(dir, name, dir, "ABCDEFGH.IJK", RENAME_NOREPLACE);
        pwrite(fd, block, sizeof block, 0);
        fstat(fd, &st);
        futimens(fd, stamp);
        fstatat(dir, "ABCDEFGH.IJK", &st, AT_SYMLINK_NOFOLLOW);
        const std::string aside = "pending-" + std::to_string(getpid()) + "-" + std::to_string(i);
        renameat2(dir, "ABCDEFGH.IJK", dir, aside.c_str(), RENAME_NOREPLACE);
        fds.push_back(fd);
        waiting.push_back(aside);
        if (fds.size() == 128) {
            flush();
        }
    }
    flush();
    return 0;
}
