// Paths: the run-time path splitter, DOS path to host path and back, the
// drive layer's resolution, and changing the current directory. Besides
// the sanitizers' checks: every part the splitter gives ends within its
// buffer, and a DOS path's host path leads back to the same DOS path.
//
// Input: one byte that picks the current drive and directory and the size
// of the output buffer, then the path.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "host/dos/internal.h"
#include "host/drives.h"
#include "host/kernel.h"

namespace {

// A broken rule: says which, and stops as a crash for the fuzzer.
void Fail(int line) {
    std::fprintf(stderr, "%s:%d: check failed\n", __FILE__, line);
    std::abort();
}
#define Check(ok) ((ok) ? (void)0 : Fail(__LINE__))

bool EndsWithin(const char* part, std::size_t size) {
    return std::memchr(part, 0, size) != nullptr;
}

std::string g_root;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Two drives over directories of their own, neither inside the other.
    char pattern[] = "/tmp/tirvane-fuzz-XXXXXX";
    Check(mkdtemp(pattern) != nullptr);
    g_root = pattern;
    for (const char* dir : {"/c", "/c/DOCS", "/c/DOCS/SUB", "/d"}) {
        mkdir((g_root + dir).c_str(), 0700);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    unsigned pick = data[0];
    // The path as a zero-terminated text on the heap at its exact size.
    std::vector<char> path(data + 1, data + size);
    path.push_back('\0');

    host::DosPathParts parts;
    host::DosSplitPath(path.data(), &parts);
    Check(EndsWithin(parts.drive, sizeof parts.drive) && EndsWithin(parts.dir, sizeof parts.dir) &&
          EndsWithin(parts.name, sizeof parts.name) && EndsWithin(parts.ext, sizeof parts.ext));

    host::ResetDrives();
    host::MapDrive('C', g_root + "/c");
    host::MapDrive('D', g_root + "/d");
    const char* currents[] = {"C:\\", "C:\\DOCS", "C:\\DOCS\\SUB", "D:\\"};
    Check(host::SetCurrentDosDirectory(currents[pick % 4]));

    // DOS path to host path, and back.
    host::core::ResolvedPath resolved;
    bool ok = host::core::ResolveDosPath(path.data(), resolved);
    std::string hostPath;
    Check(host::HostPathFromDos(path.data(), hostPath) == ok);
    if (ok) {
        Check(hostPath == resolved.hostPath);
        std::vector<char> back(resolved.dosPath.size() + 1);
        Check(host::DosPathFromHost(hostPath, back.data(), static_cast<int>(back.size())));
        Check(resolved.dosPath == back.data());
    }

    // The input as a host path, into a buffer of a chosen size.
    int outSize = static_cast<int>(pick >> 2);
    std::vector<char> dos(static_cast<std::size_t>(outSize > 0 ? outSize : 1));
    std::string asHost(path.data(), path.size() - 1);
    if (host::DosPathFromHost(asHost, dos.data(), outSize)) {
        std::size_t length = std::strlen(dos.data());
        Check(length < static_cast<std::size_t>(outSize) && length >= 3 && dos[1] == ':' &&
              dos[2] == '\\');
        std::string again;
        if (length <= static_cast<std::size_t>(host::kMaxDosPath) &&
            host::HostPathFromDos(dos.data(), again)) {
            std::vector<char> twice(length + 1);
            Check(host::DosPathFromHost(again, twice.data(), static_cast<int>(twice.size())));
            Check(std::strcmp(twice.data(), dos.data()) == 0);
        }
    }

    // Changing directory: only to a directory that is there.
    std::string before = host::CurrentDosDirectory();
    if (!host::SetCurrentDosDirectory(path.data())) {
        Check(host::CurrentDosDirectory() == before);
    }
    return 0;
}
