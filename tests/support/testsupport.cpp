#include "testsupport.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/drives.h"
#include "host/testing.h"

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tirvane-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer; the result
    // points into `pattern` and is copied before that goes.
    char* made = mkdtemp(pattern.data());
    if (made == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = made;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Give back write permission that a test took away, so that all goes.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // is_directory follows links, so the link test keeps the change of permissions inside the
        // tree. Access is added before the iterator steps into the directory.
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }
    fs::remove_all(path_, ec);
}

std::string TempDir::operator/(const std::string& relative) const { return path_ + "/" + relative; }

SmallFileSystem::SmallFileSystem(std::size_t bytes) {
    if (geteuid() != 0) {
        return;
    }
    std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    mounted_ = mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
    if (mounted_) {
        // This runs before `dir_` is destroyed, so the mount is off the path when TempDir removes
        // it; MNT_DETACH works even while files are open.
        umount2(dir_.path().c_str(), MNT_DETACH);
    }
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as an empty text, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

void MakeDir(const std::string& path) { fs::create_directories(path); }

void HostFixture::SetUp() {
    host::testing::ResetHost();
    host::MapDrive('C', drive.path());
    host::SetCurrentDosDirectory("C:\\");
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    setenv("XDG_STATE_HOME", (config / "state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (config / "cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (config / "data").c_str(), 1);
    host::testing::SetClock(nullptr);
    host::InstallUi(&ui);
}

void HostFixture::TearDown() {
    host::InstallUi(nullptr);
    host::testing::SetClock(nullptr);
    host::testing::FailGlobalAllocs(0);
    host::testing::FailHeapAllocs(0);
    host::testing::FailWritesAfter(-1);
    host::testing::ResetHost();
}

std::string HostFixture::IniPath() const { return config / "tirvane/tirvane.ini"; }

}  // namespace testsupport
