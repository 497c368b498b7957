// Helpers shared by the tests: a temporary directory mapped as drive C:,
// a private settings directory, and small file utilities.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "host/ui.h"

namespace testsupport {

// A fresh temporary directory, removed (with everything in it) at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string operator/(const std::string& relative) const;

private:
    std::string path_;
};

// A small file system of its own (tmpfs of `bytes`), mounted on a fresh
// temporary directory and unmounted at the end: for disks that fill up.
// Mounting needs root; mounted() tells whether it worked.
class SmallFileSystem {
public:
    explicit SmallFileSystem(std::size_t bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& path() const { return dir_.path(); }
    std::string operator/(const std::string& relative) const { return dir_ / relative; }

private:
    TempDir dir_;
    bool mounted_ = false;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& contents);
bool Exists(const std::string& path);  // lstat: links count too
void MakeDir(const std::string& path);

// Fixture: drive C: mapped onto a temporary directory (and current),
// XDG_CONFIG_HOME pointing into another one (and XDG_STATE_HOME,
// XDG_CACHE_HOME, XDG_DATA_HOME into "state", "cache" and "data" there),
// the real clock, and a
// RecordingUi installed. Everything is restored afterwards.
class HostFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Host path of a path on drive C: ("DOCS/LETTER.TXT").
    std::string OnC(const std::string& relative) const { return drive / relative; }
    // Path of the settings file tirvane.ini.
    std::string IniPath() const;

    TempDir drive;
    TempDir config;
    host::RecordingUi ui;
};

}  // namespace testsupport
