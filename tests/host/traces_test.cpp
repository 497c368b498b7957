// The desktop's traces of a wiped file: the MD5 that names a thumbnail,
// file:// URIs, PNG text chunks, the cut of a bookmark out of the recent
// files' text, and the removal of a file's own thumbnails and bookmark from
// a real thumbnail cache and recent-files file, everything else kept.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/dos/traces_text.h"
#include "host/testing.h"
#include "host/traces.h"
#include "support/desktop.h"
#include "support/testsupport.h"

namespace {

using host::core::CutXbelBookmarks;
using host::core::FileUri;
using host::core::Md5Hex;
using host::core::PathOfFileUri;
using host::core::PngText;
using host::core::UriEscaping;
using testsupport::MakeDir;
using testsupport::ReadFile;
using testsupport::WriteFile;
using testsupport::Xbel;
using testsupport::XbelBookmark;

TEST(TracesTextTest, Md5GivesTheDigestsOfRfc1321) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [message, digest] : cases) {
        EXPECT_EQ(Md5Hex(message), digest) << '"' << message << '"';
    }
    // The padding's edges: 55 bytes end in one block, 56 need a second for
    // the length, 64 fill a block whole (digests from another MD5 program).
    EXPECT_EQ(Md5Hex(std::string(55, 'a')), "ef1772b6dff9a122358552954ad0df65");
    EXPECT_EQ(Md5Hex(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
    EXPECT_EQ(Md5Hex(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
}

TEST(TracesTextTest, FileUrisEscapeWhatTheirKindDoesNotKeep) {
    struct Case {
        std::string path;
        std::string unreserved;
        std::string pathChars;
    };
    const Case cases[] = {
        {"/home/ann/photo.jpg", "file:///home/ann/photo.jpg", "file:///home/ann/photo.jpg"},
        {"/home/ann/a b~_-.png", "file:///home/ann/a%20b~_-.png", "file:///home/ann/a%20b~_-.png"},
        {"/x/Ann's (1)+,;=:@!$&*.jpg",
         "file:///x/Ann%27s%20%281%29%2B%2C%3B%3D%3A%40%21%24%26%2A.jpg",
         "file:///x/Ann's%20(1)+,;=:@!$&*.jpg"},
        {"/x/%#?\"<>\\[]{}|^`", "file:///x/%25%23%3F%22%3C%3E%5C%5B%5D%7B%7D%7C%5E%60",
         "file:///x/%25%23%3F%22%3C%3E%5C%5B%5D%7B%7D%7C%5E%60"},
        {"/x/\xC3\xA9t\xC3\xA9\x01\x7F\xFF", "file:///x/%C3%A9t%C3%A9%01%7F%FF",
         "file:///x/%C3%A9t%C3%A9%01%7F%FF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileUri(c.path, UriEscaping::Unreserved), c.unreserved) << c.path;
        EXPECT_EQ(FileUri(c.path, UriEscaping::PathChars), c.pathChars) << c.path;
        std::string back;
        ASSERT_TRUE(PathOfFileUri(c.unreserved, back)) << c.unreserved;
        EXPECT_EQ(back, c.path);
        ASSERT_TRUE(PathOfFileUri(c.pathChars, back)) << c.pathChars;
        EXPECT_EQ(back, c.path);
    }
}

TEST(TracesTextTest, OnlyALocalFileUriNamesAPath) {
    const std::pair<std::string, std::string> named[] = {
        {"file:///a/b%20c", "/a/b c"},
        {"file://localhost/a/b", "/a/b"},
        {"FILE:///a/%c3%a9", "/a/\xC3\xA9"},
    };
    for (const auto& [uri, path] : named) {
        std::string found;
        EXPECT_TRUE(PathOfFileUri(uri, found)) << uri;
        EXPECT_EQ(found, path) << uri;
    }
    for (const char* uri :
         {"file://otherhost/a/b", "file:/a/b", "http://x/a/b", "file:///a/b?x=1", "file:///a/b#top",
          "file:///a/%2", "file:///a/%zz", "file:///a/%00b", "file://"}) {
        std::string found;
        EXPECT_FALSE(PathOfFileUri(uri, found)) << uri;
    }
}

TEST(TracesTextTest, PngTextFindsItsKeywordInTextChunksOnly) {
    const std::string uri = "file:///home/ann/photo.jpg";
    std::string text;
    EXPECT_TRUE(PngText(testsupport::ThumbnailOf(uri), "Thumb::URI", text));
    EXPECT_EQ(text, uri);
    EXPECT_TRUE(PngText(testsupport::ThumbnailOf(uri), "Thumb::MTime", text));
    EXPECT_EQ(text, "1798675200");
    EXPECT_TRUE(PngText(testsupport::MakePng({{"Thumb::URI", uri}}, true), "Thumb::URI", text));
    EXPECT_EQ(text, uri);

    // No such chunk, a keyword that only starts alike, not a PNG, cut short
    // inside the chunk, a chunk whose length runs past the end.
    const std::string png = testsupport::ThumbnailOf(uri);
    const std::string lying =
        png.substr(0, 33) + std::string("\x7f\xff\xff\xff", 4) + png.substr(37);
    const std::string refused[] = {
        testsupport::MakePng({{"Software", "x"}}),
        testsupport::MakePng({{"Thumb::URIs", uri}}),
        "GIF89a" + png.substr(6),
        png.substr(0, 50),
        lying,
    };
    for (const std::string& bytes : refused) {
        EXPECT_FALSE(PngText(bytes, "Thumb::URI", text));
    }
    // A text chunk after the end of the image is not read.
    const std::string afterEnd =
        testsupport::MakePng({}) + testsupport::MakePng({{"Thumb::URI", uri}}).substr(8);
    EXPECT_FALSE(PngText(afterEnd, "Thumb::URI", text));
}

TEST(TracesTextTest, TheFilesBookmarkIsCutWithItsLinesAndNothingElse) {
    const std::string a = XbelBookmark("file:///home/ann/a.txt", "text/plain", "gedit");
    const std::string b = XbelBookmark("file:///home/ann/b%20%26%20c.jpg", "image/jpeg", "eog");
    const std::string c = XbelBookmark("file:///home/ann/c.pdf", "application/pdf", "evince");
    const std::string xbel = Xbel({a, b, c});

    struct Case {
        std::string path;
        std::string expected;
        int removed;
    };
    const Case cases[] = {
        {"/home/ann/a.txt", Xbel({b, c}), 1}, {"/home/ann/b & c.jpg", Xbel({a, c}), 1},
        {"/home/ann/c.pdf", Xbel({a, b}), 1}, {"/home/ann/d.txt", xbel, 0},
        {"/home/ann/a.tx", xbel, 0},
    };
    for (const Case& k : cases) {
        const host::core::XbelCut cut = CutXbelBookmarks(xbel, {k.path});
        EXPECT_TRUE(cut.parsed) << k.path;
        EXPECT_EQ(cut.removed, k.removed) << k.path;
        EXPECT_EQ(cut.text, k.expected) << k.path;
    }
    // Every bookmark of any of the paths, whatever the escaping and an
    // entity in the href; a bookmark that shares its line keeps the line.
    const std::string same = XbelBookmark("file:///home/ann/a%2Etxt", "text/plain", "vim");
    const std::string entity = "  <bookmark href='file:///home/ann/x&amp;y'/>\n";
    const std::string inLine = "<!-- kept --><bookmark href=\"file:///home/ann/z\"></bookmark>\n";
    const std::string mixed = Xbel({a, same, b, entity, inLine, c});
    const host::core::XbelCut cut =
        CutXbelBookmarks(mixed, {"/home/ann/a.txt", "/home/ann/x&y", "/home/ann/z"});
    EXPECT_TRUE(cut.parsed);
    EXPECT_EQ(cut.removed, 4);
    EXPECT_EQ(cut.text, Xbel({b, "<!-- kept -->\n", c}));
    // A bookmark nested deeper is not one of the root's.
    const std::string nested =
        "<xbel><folder><bookmark href=\"file:///home/ann/a.txt\"/></folder></xbel>";
    EXPECT_EQ(CutXbelBookmarks(nested, {"/home/ann/a.txt"}).removed, 0);
}

TEST(TracesTextTest, TextThatIsNotXbelIsNotCut) {
    const std::string a = XbelBookmark("file:///home/ann/a.txt", "text/plain", "gedit");
    const std::string good = Xbel({a});
    const std::string refused[] = {
        good.substr(0, good.size() - 3),                                          // cut short
        good + "<xbel/>",                                                         // two roots
        "<?xml version=\"1.0\"?><bookmarks>" + a + "</bookmarks>",                // another root
        Xbel({"<bookmark href=\"file:///home/ann/a.txt\"><info></bookmark>\n"}),  // crossed
        Xbel({"<bookmark href=\"file:///home/ann/a.txt\" href=\"x\"/>\n"}),       // twice
        Xbel({"<bookmark href=\"file:///home/ann/a.txt&nbsp;\"/>\n"}),            // unknown entity
        Xbel({"<bookmark href=file:///home/ann/a.txt/>\n"}),                      // unquoted
        Xbel({"<bookmark href=\"a<b\"/>\n"}),                                     // '<' in a value
        Xbel({"<!-- a -- b -->\n"}),  // "--" in a comment
        "<!DOCTYPE xbel [<!ENTITY e \"x\">]>" + good.substr(good.find("<xbel")),
        "",
        "not xml at all",
    };
    for (const std::string& text : refused) {
        const host::core::XbelCut cut = CutXbelBookmarks(text, {"/home/ann/a.txt"});
        EXPECT_FALSE(cut.parsed) << text;
        EXPECT_EQ(cut.text, text);
    }
    // What a well-formed file may hold besides: a byte order mark, comments,
    // instructions, character data, references, a plain document type.
    const std::string rich =
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE xbel>\n<!-- c -->\n"
        "<xbel version=\"1.0\"><?pi x?><title>A &#233; &#xE9; &lt;</title>"
        "<![CDATA[ <not> & ]]>\n" +
        a + "</xbel>\n<!-- after -->\n";
    const host::core::XbelCut cut = CutXbelBookmarks(rich, {"/home/ann/a.txt"});
    EXPECT_TRUE(cut.parsed);
    EXPECT_EQ(cut.removed, 1);
}

// A real thumbnail cache and recent-files file for the files on drive C:.
class DesktopTracesTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        cache = config / "cache";
        data = config / "data";
        MakeDir(data);
    }
    void TearDown() override {
        host::testing::SetFsCallHook(nullptr);
        for (int fd : observed_) {
            close(fd);
        }
        HostFixture::TearDown();
    }

    // The file's thumbnails in every folder, and decoys: the same name with
    // another URI, thumbnails of other files, a stray file.
    std::vector<std::string> PlaceThumbnails(const std::string& uri) {
        std::vector<std::string> own;
        for (const char* folder : testsupport::kThumbnailFolders) {
            own.push_back(
                testsupport::PlaceThumbnail(cache, folder, uri, testsupport::ThumbnailOf(uri)));
            testsupport::PlaceThumbnail(cache, folder, uri + "x",
                                        testsupport::ThumbnailOf(uri + "x"));
        }
        // Named for the file but made for another.
        const std::string other = testsupport::UriOf(OnC("OTHER.JPG"));
        testsupport::PlaceThumbnail(cache, "fail/other-factory", uri,
                                    testsupport::ThumbnailOf(other));
        WriteFile(cache + "/thumbnails/normal/notes.txt", "not a thumbnail");
        return own;
    }

    // A path through which the file stays readable after its name goes.
    std::string Observe(const std::string& path) {
        const int fd = open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        EXPECT_GE(fd, 0) << path;
        observed_.push_back(fd);
        return "/proc/self/fd/" + std::to_string(fd);
    }

    std::string RecentFiles() const { return data + "/recently-used.xbel"; }

    std::string cache;
    std::string data;

private:
    std::vector<int> observed_;
};

TEST_F(DesktopTracesTest, TheFilesThumbnailsAndBookmarkGoAndEverythingElseStays) {
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwritten" : "removed");
        std::filesystem::remove_all(cache);
        const std::string path = OnC("Ann's photo #1.jpg");
        const std::string uri = testsupport::UriOf(path);
        const std::vector<std::string> own = PlaceThumbnails(uri);
        std::vector<std::string> remains;
        for (const std::string& thumbnail : own) {
            remains.push_back(Observe(thumbnail));
        }
        const std::string ownBookmark = XbelBookmark(uri, "image/jpeg", "eog");
        const std::string a = XbelBookmark(testsupport::UriOf(OnC("a.txt")), "text/plain", "gedit");
        const std::string b = XbelBookmark(uri + "x", "image/jpeg", "eog");
        WriteFile(RecentFiles(), Xbel({a, ownBookmark, b}));
        ASSERT_EQ(chmod(RecentFiles().c_str(), 0640), 0);
        auto before = testsupport::TreeBytes(cache);

        const host::DesktopTraces traces =
            host::ForgetDesktopTraces("C:\\Ann's photo #1.jpg", overwrite);

        EXPECT_EQ(traces.thumbnails, 5);
        EXPECT_TRUE(traces.recentEntry);
        EXPECT_TRUE(traces.notes.empty());
        for (const std::string& thumbnail : own) {
            EXPECT_FALSE(testsupport::Exists(thumbnail)) << thumbnail;
            before.erase(thumbnail.substr(cache.size() + 1));
        }
        EXPECT_EQ(testsupport::TreeBytes(cache), before);
        for (const std::string& remain : remains) {
            const std::string bytes = ReadFile(remain);
            ASSERT_FALSE(bytes.empty());
            EXPECT_EQ(bytes == std::string(bytes.size(), '\0'), overwrite);
        }
        EXPECT_EQ(ReadFile(RecentFiles()), Xbel({a, b}));
        struct stat st;
        ASSERT_EQ(stat(RecentFiles().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640U);
        // No temporary file stays beside it.
        EXPECT_EQ(testsupport::TreeBytes(data).size(), 1U);
    }
}

TEST_F(DesktopTracesTest, AFileReachedThroughALinkedDirectoryLosesTheTracesOfBothNames) {
    MakeDir(OnC("real"));
    ASSERT_EQ(symlink(OnC("real").c_str(), OnC("link").c_str()), 0);
    const std::string byLink = testsupport::UriOf(OnC("link/p.png"));
    const std::string byTarget = testsupport::UriOf(OnC("real/p.png"));
    testsupport::PlaceThumbnail(cache, "normal", byLink, testsupport::ThumbnailOf(byLink));
    testsupport::PlaceThumbnail(cache, "large", byTarget, testsupport::ThumbnailOf(byTarget));
    WriteFile(RecentFiles(), Xbel({XbelBookmark(byTarget, "image/png", "eog")}));

    const host::DesktopTraces traces = host::ForgetDesktopTraces("C:\\link\\p.png", false);

    EXPECT_EQ(traces.thumbnails, 2);
    EXPECT_TRUE(traces.recentEntry);
    EXPECT_TRUE(testsupport::TreeBytes(cache).empty());
    EXPECT_EQ(ReadFile(RecentFiles()), Xbel({}));
}

TEST_F(DesktopTracesTest, RecentFilesThatCannotBeReadAsXbelAreLeftWithANote) {
    const std::string uri = testsupport::UriOf(OnC("a.txt"));
    const std::string broken = Xbel({XbelBookmark(uri, "text/plain", "gedit")}).substr(0, 300);
    WriteFile(RecentFiles(), broken);
    struct stat before;
    ASSERT_EQ(stat(RecentFiles().c_str(), &before), 0);
    testsupport::PlaceThumbnail(cache, "normal", uri, testsupport::ThumbnailOf(uri));

    const host::DesktopTraces traces = host::ForgetDesktopTraces("C:\\a.txt", true);

    EXPECT_EQ(traces.thumbnails, 1);
    EXPECT_FALSE(traces.recentEntry);
    ASSERT_EQ(traces.notes.size(), 1U);
    EXPECT_EQ(traces.notes[0].file, RecentFiles());
    EXPECT_EQ(traces.notes[0].words, "could not be read as XML; left as it is");
    EXPECT_EQ(ReadFile(RecentFiles()), broken);
    struct stat after;
    ASSERT_EQ(stat(RecentFiles().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(DesktopTracesTest, NothingThereIsNothingDone) {
    // No cache, no recent files, no home for them at all.
    host::DesktopTraces traces = host::ForgetDesktopTraces("C:\\a.txt", true);
    EXPECT_EQ(traces.thumbnails, 0);
    EXPECT_FALSE(traces.recentEntry);
    EXPECT_TRUE(traces.notes.empty());
    EXPECT_FALSE(testsupport::Exists(cache));
    // Recent files without the file: not written again.
    const std::string other =
        Xbel({XbelBookmark(testsupport::UriOf(OnC("b.txt")), "text/plain", "gedit")});
    WriteFile(RecentFiles(), other);
    struct stat before;
    ASSERT_EQ(stat(RecentFiles().c_str(), &before), 0);
    traces = host::ForgetDesktopTraces("C:\\a.txt", true);
    EXPECT_FALSE(traces.recentEntry);
    struct stat after;
    ASSERT_EQ(stat(RecentFiles().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // A path on no drive names nothing.
    traces = host::ForgetDesktopTraces("Q:\\a.txt", true);
    EXPECT_EQ(traces.thumbnails, 0);
}

TEST_F(DesktopTracesTest, ManyFilesAreForgottenTogetherEachWithItsOwn) {
    // More files than are looked up by name: each folder is listed once.
    std::vector<std::string> paths;
    std::vector<std::string> bookmarks;
    std::vector<std::string> kept;
    for (int i = 0; i < 30; ++i) {
        const std::string path = OnC("file " + std::to_string(i) + ".jpg");
        const std::string uri = testsupport::UriOf(path);
        paths.push_back(path);
        // Every third file has no thumbnail, every second no bookmark.
        if (i % 3 != 0) {
            testsupport::PlaceThumbnail(cache, i % 2 == 0 ? "normal" : "fail/a", uri,
                                        testsupport::ThumbnailOf(uri));
        }
        const std::string other = XbelBookmark(uri + "~", "image/jpeg", "eog");
        testsupport::PlaceThumbnail(cache, "large", uri + "~", testsupport::ThumbnailOf(uri + "~"));
        kept.push_back(other);
        if (i % 2 != 0) {
            bookmarks.push_back(XbelBookmark(uri, "image/jpeg", "eog"));
        }
        bookmarks.push_back(other);
    }
    WriteFile(RecentFiles(), Xbel(bookmarks));
    const auto others = testsupport::TreeBytes(cache + "/thumbnails/large");

    const std::vector<host::DesktopTraces> traces = host::ForgetHostFilesTraces(paths, false);

    ASSERT_EQ(traces.size(), paths.size());
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(traces[static_cast<std::size_t>(i)].thumbnails, i % 3 != 0 ? 1 : 0) << i;
        EXPECT_EQ(traces[static_cast<std::size_t>(i)].recentEntry, i % 2 != 0) << i;
    }
    std::map<std::string, std::string> left;
    for (const auto& [name, bytes] : others) {
        left["thumbnails/large/" + name] = bytes;
    }
    EXPECT_EQ(testsupport::TreeBytes(cache), left);
    EXPECT_EQ(ReadFile(RecentFiles()), Xbel(kept));
}

TEST_F(DesktopTracesTest, RecentFilesChangedSinceTheLastLookAreReadAgain) {
    const std::string a = testsupport::UriOf(OnC("a.txt"));
    const std::string b = testsupport::UriOf(OnC("b.txt"));
    WriteFile(RecentFiles(), Xbel({XbelBookmark(b, "text/plain", "gedit")}));
    EXPECT_FALSE(host::ForgetDesktopTraces("C:\\a.txt", false).recentEntry);
    // The desktop writes a bookmark of the same length in its place.
    WriteFile(RecentFiles(), Xbel({XbelBookmark(a, "text/plain", "gedit")}));
    EXPECT_TRUE(host::ForgetDesktopTraces("C:\\a.txt", false).recentEntry);
    EXPECT_EQ(ReadFile(RecentFiles()), Xbel({}));
    // Unchanged, and named: read again.
    WriteFile(RecentFiles(), Xbel({XbelBookmark(b, "text/plain", "gedit")}));
    EXPECT_FALSE(host::ForgetDesktopTraces("C:\\a.txt", false).recentEntry);
    EXPECT_TRUE(host::ForgetDesktopTraces("C:\\b.txt", false).recentEntry);
    EXPECT_EQ(ReadFile(RecentFiles()), Xbel({}));
}

TEST_F(DesktopTracesTest, AThumbnailWithAnotherNameLosesOnlyThisOne) {
    const std::string uri = testsupport::UriOf(OnC("a.txt"));
    const std::string png = testsupport::ThumbnailOf(uri);
    const std::string thumbnail = testsupport::PlaceThumbnail(cache, "large", uri, png);
    const std::string other = config / "kept.png";
    ASSERT_EQ(link(thumbnail.c_str(), other.c_str()), 0);

    const host::DesktopTraces traces = host::ForgetDesktopTraces("C:\\a.txt", true);

    EXPECT_EQ(traces.thumbnails, 1);
    EXPECT_FALSE(testsupport::Exists(thumbnail));
    EXPECT_EQ(ReadFile(other), png);
}

TEST_F(DesktopTracesTest, WhenTheFileSystemsFlushFailsEachThumbnailIsFlushedOnItsOwn) {
    const std::string uri = testsupport::UriOf(OnC("a.txt"));
    std::vector<std::string> remains;
    for (const char* folder : {"normal", "large"}) {
        remains.push_back(Observe(
            testsupport::PlaceThumbnail(cache, folder, uri, testsupport::ThumbnailOf(uri))));
    }
    int flushes = 0;
    host::testing::SetFsCallHook([&flushes](int, const char* call) {
        host::testing::FsCallFault fault;
        if (std::strcmp(call, "syncfs") == 0) {
            fault.error = EIO;
        }
        flushes += std::strcmp(call, "fdatasync") == 0 ? 1 : 0;
        return fault;
    });
    const host::DesktopTraces traces = host::ForgetDesktopTraces("C:\\a.txt", true);
    host::testing::SetFsCallHook(nullptr);
    EXPECT_EQ(traces.thumbnails, 2);
    EXPECT_TRUE(traces.notes.empty());
    EXPECT_EQ(flushes, 2);
    for (const std::string& remain : remains) {
        const std::string bytes = ReadFile(remain);
        EXPECT_EQ(bytes, std::string(bytes.size(), '\0'));
    }
}

TEST_F(DesktopTracesTest, AFailedStepKeepsWhatItWouldHaveTaken) {
    const std::string uri = testsupport::UriOf(OnC("a.txt"));
    const std::string thumbnail =
        testsupport::PlaceThumbnail(cache, "normal", uri, testsupport::ThumbnailOf(uri));
    const std::string xbel = Xbel({XbelBookmark(uri, "text/plain", "gedit")});
    WriteFile(RecentFiles(), xbel);
    // The thumbnail's overwrite does not reach the device (neither with the
    // file system's flush nor with its own), and the recent files cannot be
    // brought there either.
    host::testing::SetFsCallHook([](int, const char* call) {
        host::testing::FsCallFault fault;
        if (std::strcmp(call, "syncfs") == 0 || std::strcmp(call, "fdatasync") == 0 ||
            std::strcmp(call, "renameat") == 0) {
            fault.error = EIO;
        }
        return fault;
    });

    const host::DesktopTraces traces = host::ForgetDesktopTraces("C:\\a.txt", true);
    host::testing::SetFsCallHook(nullptr);

    EXPECT_EQ(traces.thumbnails, 0);
    EXPECT_FALSE(traces.recentEntry);
    ASSERT_EQ(traces.notes.size(), 2U);
    EXPECT_EQ(traces.notes[0].file, thumbnail);
    EXPECT_NE(traces.notes[0].words.find("could not be overwritten"), std::string::npos);
    EXPECT_EQ(traces.notes[1].file, RecentFiles());
    EXPECT_NE(traces.notes[1].words.find("left as it is"), std::string::npos);
    EXPECT_TRUE(testsupport::Exists(thumbnail));
    EXPECT_EQ(ReadFile(RecentFiles()), xbel);
    EXPECT_EQ(testsupport::TreeBytes(data).size(), 1U);
}

}  // namespace
