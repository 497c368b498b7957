// A wiped file's thumbnails and its entry in the recent files go with it,
// at every level, once its name is gone, and only then; every other
// thumbnail and entry stays as it was.
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filework/filework.h"
#include "host/testing.h"
#include "host/writebehind.h"
#include "support/desktop.h"
#include "wipe_fixture.h"

namespace {

using testsupport::Exists;
using testsupport::MakeDir;
using testsupport::ReadFile;
using testsupport::WriteFile;
using testsupport::Xbel;
using testsupport::XbelBookmark;

class WipeTraces : public wipetest::WipeFixture {
protected:
    void SetUp() override {
        WipeFixture::SetUp();
        cache = config / "cache";
        MakeDir(config / "data");
        recent = config / "data/recently-used.xbel";
    }
    void TearDown() override {
        host::testing::SetFsCallHook(nullptr);
        for (int fd : held_) {
            close(fd);
        }
        WipeFixture::TearDown();
    }

    // A path through which the file at the host path stays readable after
    // its name goes.
    std::string Held(const std::string& path) {
        const int fd = open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        EXPECT_GE(fd, 0) << path;
        held_.push_back(fd);
        return "/proc/self/fd/" + std::to_string(fd);
    }

    // The file, its thumbnail in every folder, thumbnails of other files
    // (and one named for it but made for another), and the recent files
    // with its bookmark between two others (mode 0600).
    void Prepare(const std::string& relative) {
        MakeFile(relative, wipetest::OriginalContents(3000));
        const std::string uri = testsupport::UriOf(OnC(relative));
        own.clear();
        for (const char* folder : testsupport::kThumbnailFolders) {
            own.push_back(
                testsupport::PlaceThumbnail(cache, folder, uri, testsupport::ThumbnailOf(uri)));
            const std::string other = testsupport::UriOf(OnC("other.jpg"));
            testsupport::PlaceThumbnail(cache, folder, other, testsupport::ThumbnailOf(other));
        }
        testsupport::PlaceThumbnail(cache, "fail/other-factory", uri,
                                    testsupport::ThumbnailOf(uri + ".bak"));
        kept = {XbelBookmark(testsupport::UriOf(OnC("a.txt")), "text/plain", "gedit"),
                XbelBookmark(uri + ".bak", "image/jpeg", "eog")};
        WriteFile(recent, Xbel({kept[0], XbelBookmark(uri, "image/jpeg", "eog"), kept[1]}));
        ASSERT_EQ(chmod(recent.c_str(), 0600), 0);
        others = testsupport::TreeBytes(cache);
        for (const std::string& path : own) {
            others.erase(path.substr(cache.size() + 1));
        }
    }

    WipeResult Wipe(const std::string& dosPath, short level, host::Batch* batch = nullptr) {
        std::strcpy(WipeTarget, dosPath.c_str());
        WipeBoxes boxes;
        return WipeFile(WipeRequest{WipeTarget, level, 1, "", batch, 1}, boxes);
    }

    std::string cache;
    std::string recent;
    std::vector<std::string> own;
    std::vector<std::string> kept;
    std::map<std::string, std::string> others;

private:
    std::vector<int> held_;
};

TEST_F(WipeTraces, AtEveryLevelTheFilesOwnTracesGoAndNothingElse) {
    struct Case {
        const char* name;
        short level;
        bool zeroed;  // the thumbnails were overwritten before removal
    };
    const Case cases[] = {
        {"Confidential", Confidential, false},
        {"Secret", Secret, true},
        {"TopSecret", TopSecret, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare("DOCS/holiday photo #1.jpg");
        std::vector<std::string> remains;
        for (const std::string& path : own) {
            remains.push_back(Held(path));
        }

        const WipeResult result = Wipe("C:\\DOCS\\holiday photo #1.jpg", c.level);

        ASSERT_EQ(result.outcome, WipeGone);
        EXPECT_TRUE(wipetest::Listing(OnC("DOCS")).empty());
        EXPECT_EQ(result.traces.thumbnails, 5);
        EXPECT_TRUE(result.traces.recentEntry);
        EXPECT_TRUE(result.traces.notes.empty());
        for (const std::string& path : own) {
            EXPECT_FALSE(Exists(path)) << path;
        }
        EXPECT_EQ(testsupport::TreeBytes(cache), others);
        for (const std::string& remain : remains) {
            const std::string bytes = ReadFile(remain);
            ASSERT_FALSE(bytes.empty());
            EXPECT_EQ(bytes == std::string(bytes.size(), '\0'), c.zeroed);
        }
        EXPECT_EQ(ReadFile(recent), Xbel(kept));
        struct stat st;
        ASSERT_EQ(stat(recent.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600U);
    }
}

TEST_F(WipeTraces, AFileNotGoneKeepsItsTraces) {
    // The delete fails; the file waits in a batch; the file is not there.
    Prepare("photo.jpg");
    const std::string xbel = ReadFile(recent);
    const auto cacheBefore = testsupport::TreeBytes(cache);
    host::testing::SetFsCallHook([](int, const char* call) {
        host::testing::FsCallFault fault;
        if (std::strcmp(call, "unlinkat") == 0) {
            fault.error = EACCES;
        }
        return fault;
    });
    WipeResult result = Wipe("C:\\photo.jpg", Secret);
    host::testing::SetFsCallHook(nullptr);
    EXPECT_EQ(result.outcome, WipeNotRemoved);
    EXPECT_EQ(result.traces.thumbnails, 0);
    EXPECT_EQ(testsupport::TreeBytes(cache), cacheBefore);
    EXPECT_EQ(ReadFile(recent), xbel);

    {
        host::Batch batch(false);
        result = Wipe("C:\\photo.jpg", Secret, &batch);
        EXPECT_EQ(result.outcome, WipePending);
        EXPECT_EQ(result.traces.thumbnails, 0);
        EXPECT_EQ(testsupport::TreeBytes(cache), cacheBefore);
        EXPECT_EQ(ReadFile(recent), xbel);
    }
    EXPECT_FALSE(Exists(OnC("photo.jpg")));

    result = Wipe("C:\\photo.jpg", Confidential);
    EXPECT_EQ(result.outcome, WipeNotOpened);
    EXPECT_EQ(testsupport::TreeBytes(cache), cacheBefore);
    EXPECT_EQ(ReadFile(recent), xbel);
}

TEST_F(WipeTraces, RecentFilesNotToBeReadAreLeftAsTheyAre) {
    Prepare("photo.jpg");
    const std::string broken = ReadFile(recent).substr(0, 400);
    WriteFile(recent, broken);

    const WipeResult result = Wipe("C:\\photo.jpg", TopSecret);

    ASSERT_EQ(result.outcome, WipeGone);
    EXPECT_EQ(result.traces.thumbnails, 5);
    EXPECT_FALSE(result.traces.recentEntry);
    ASSERT_EQ(result.traces.notes.size(), 1U);
    EXPECT_EQ(result.traces.notes[0].words, "could not be read as XML; left as it is");
    EXPECT_EQ(ReadFile(recent), broken);
    // The program's boxes say nothing of it.
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(ui.beeps.empty());
}

}  // namespace
