// tirvane-wipe takes a wiped file's thumbnails and its entry in the recent
// files with it, once its name is gone (the batch's files too), says so
// unless quiet, and leaves every other thumbnail and entry as it was.
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "companion/run_fixture.h"
#include "support/desktop.h"

namespace {

using namespace companiontest;
using testsupport::Xbel;
using testsupport::XbelBookmark;

class CompanionTraces : public CompanionTest {
protected:
    std::string Cache() const { return config / "cache"; }
    std::string Recent() const { return config / "data/recently-used.xbel"; }

    // Files of `size` bytes at the paths below the files directory, each
    // with its thumbnail in every folder and its bookmark in the recent
    // files; a thumbnail and a bookmark of another file beside each.
    void Prepare(const std::vector<std::string>& names) {
        std::vector<std::string> bookmarks;
        kept.clear();
        own.clear();
        for (const std::string& name : names) {
            const std::string path = files / name;
            MakeDir(fs::path(path).parent_path().string());
            WriteFile(path, std::string(900, 'x'));
            const std::string uri = testsupport::UriOf(path);
            const std::string other = testsupport::UriOf(path + "~");
            for (const char* folder : testsupport::kThumbnailFolders) {
                own.push_back(testsupport::PlaceThumbnail(Cache(), folder, uri,
                                                          testsupport::ThumbnailOf(uri)));
                testsupport::PlaceThumbnail(Cache(), folder, other,
                                            testsupport::ThumbnailOf(other));
            }
            kept.push_back(XbelBookmark(other, "text/plain", "gedit"));
            bookmarks.push_back(XbelBookmark(uri, "image/jpeg", "eog"));
            bookmarks.push_back(kept.back());
        }
        MakeDir(config / "data");
        WriteFile(Recent(), Xbel(bookmarks));
        chmod(Recent().c_str(), 0604);
        others = testsupport::TreeBytes(Cache());
        for (const std::string& path : own) {
            others.erase(path.substr(Cache().size() + 1));
        }
    }

    std::vector<std::string> own;
    std::vector<std::string> kept;
    std::map<std::string, std::string> others;
};

TEST_F(CompanionTraces, EachFileWipedTakesItsOwnTracesAndSaysSo) {
    std::string deep = "deep";
    for (const char* n : {"01", "02", "03", "04"}) {
        deep += std::string("/directory-with-a-long-name-") + n;
    }
    const std::vector<std::string> names = {"photo one.jpg", "b&w.png", "tree/inner.jpg",
                                            deep + "/scan.tiff"};
    ASSERT_GT(Dos(files / names[3]).size(), 109U);
    for (const char* level : {"confidential", "secret", "topsecret"}) {
        SCOPED_TRACE(level);
        Prepare(names);
        const Result run = Wipe({"--level", level, "-r", files / names[0], files / names[1],
                                 files / "tree", files / names[3]});
        EXPECT_EQ(run.status, 0) << run.err;
        std::string expected;
        if (std::string(level) == "confidential") {
            expected = Lines(run.err).at(0) + "\n";
        }
        for (const std::string& name : names) {
            expected += "tirvane-wipe: " + files / name +
                        ": its 5 thumbnails and its entry in the recent files were removed\n";
        }
        EXPECT_EQ(run.err, expected);
        EXPECT_TRUE(Entries(files.path()).size() == 1 && Entries(files.path())[0] == "deep");
        for (const std::string& path : own) {
            EXPECT_FALSE(Exists(path)) << path;
        }
        EXPECT_EQ(testsupport::TreeBytes(Cache()), others);
        EXPECT_EQ(ReadFile(Recent()), Xbel(kept));
        struct stat st {};
        EXPECT_EQ(stat(Recent().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0604U);
        EXPECT_EQ(testsupport::TreeBytes(config / "data").size(), 1U);
        fs::remove_all(files / "deep");
    }
}

TEST_F(CompanionTraces, MoreFilesThanAreForgottenTogetherAllLoseTheirTraces) {
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        names.push_back("f" + std::to_string(i) + ".jpg");
    }
    Prepare(names);
    for (const char* level : {"confidential", "secret"}) {
        SCOPED_TRACE(level);
        std::vector<std::string> args = {"-q", "--level", level};
        for (const std::string& name : names) {
            args.push_back(files / name);
        }
        const Result run = Wipe(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(Entries(files.path()).empty());
        EXPECT_EQ(testsupport::TreeBytes(Cache()), others);
        EXPECT_EQ(ReadFile(Recent()), Xbel(kept));
        if (std::string(level) == "confidential") {
            Prepare(names);
        }
    }
}

TEST_F(CompanionTraces, QuietTakesTheTracesWithoutAWord) {
    Prepare({"a.jpg", "b.jpg"});
    const Result run = Wipe({"-q", "--level", "secret", files / "a.jpg", files / "b.jpg"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(testsupport::TreeBytes(Cache()), others);
    EXPECT_EQ(ReadFile(Recent()), Xbel(kept));
}

TEST_F(CompanionTraces, AFileLeftKeepsItsTraces) {
    Prepare({"kept.jpg", "gone.jpg"});
    chmod((files / "kept.jpg").c_str(), 0444);
    const auto cache = testsupport::TreeBytes(Cache());
    const Result run =
        Wipe({"--level", "topsecret", files / "kept.jpg", files / "gone.jpg", files / "none.jpg"});
    EXPECT_EQ(run.status, 1);
    // The file gone is told of when the batch has removed its name, at
    // the end of the run.
    EXPECT_EQ(run.err, "tirvane-wipe: " + files / "kept.jpg" + ": not deleted: read-only\n" +
                           "tirvane-wipe: " + files / "none.jpg" +
                           ": not deleted: No such file or directory\n" +
                           "tirvane-wipe: " + files / "gone.jpg" +
                           ": its 5 thumbnails and its entry in the recent files were removed\n");
    EXPECT_TRUE(Exists(files / "kept.jpg"));
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(Exists(own[i])) << own[i];
        EXPECT_FALSE(Exists(own[5 + i])) << own[5 + i];
    }
    const std::string keptUri = testsupport::UriOf(files / "kept.jpg");
    EXPECT_EQ(ReadFile(Recent()),
              Xbel({XbelBookmark(keptUri, "image/jpeg", "eog"), kept[0], kept[1]}));
}

TEST_F(CompanionTraces, RecentFilesThatAreNotXmlAreLeftWithOneNote) {
    Prepare({"a.jpg", "b.jpg"});
    const std::string broken = "<xbel version=\"1.0\">\n  <bookmark href=\"" +
                               testsupport::UriOf(files / "a.jpg") + "\">\n";
    WriteFile(Recent(), broken);
    // The note is ours: kept where the machine's own notes are taken out.
    keepNotes = true;
    const Result run = Wipe({"--level", "secret", files / "a.jpg", files / "b.jpg"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string err;
    for (const std::string& line : Lines(run.err)) {
        if (line.find("recently-used.xbel") != std::string::npos ||
            line.rfind("tirvane-wipe: note: ", 0) != 0) {
            err += line + "\n";
        }
    }
    EXPECT_EQ(err, "tirvane-wipe: " + files / "a.jpg" + ": its 5 thumbnails were removed\n" +
                       "tirvane-wipe: note: " + Recent() +
                       ": could not be read as XML; left as it is\n" +
                       "tirvane-wipe: " + files / "b.jpg" + ": its 5 thumbnails were removed\n");
    EXPECT_EQ(ReadFile(Recent()), broken);
    EXPECT_EQ(testsupport::TreeBytes(Cache()), others);
}

}  // namespace
