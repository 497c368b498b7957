// tirvane-wipe --receipt: what the receipt holds for each file and for the
// run, read back through Python's JSON parser; how it replaces the file
// that was there; and the drives that do not turn, which the receipt and
// the notes name.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "companion/json.h"
#include "companion/run_fixture.h"
#include "companion/sha256.h"
#include "host/testing.h"

namespace {

using namespace companiontest;

// ---- SHA-256 and JSON ----------------------------------------------------------

TEST(ReceiptPartsTest, Sha256GivesTheStandardDigests) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopq"
         "rlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // Around the block's end, where the padding takes a second block.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {std::string(120, 'a'), "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.size());
        EXPECT_EQ(companion::Sha256Hex(c.message), c.digest);
        // The same given in uneven pieces.
        companion::Sha256 pieces;
        for (std::size_t at = 0, step = 1; at < c.message.size();
             at += step, step = step * 3 % 97) {
            pieces.Add(std::string_view(c.message).substr(at, step));
        }
        std::string hex;
        for (const std::uint8_t byte : pieces.Finish()) {
            static const char kDigits[] = "0123456789abcdef";
            hex += kDigits[byte >> 4];
            hex += kDigits[byte & 15];
        }
        EXPECT_EQ(hex, c.digest);
    }
}

TEST(ReceiptPartsTest, JsonStringsAreEscapedAndAlwaysValidUtf8) {
    static const char kControls[] =
        "nul\0one\x01"
        "esc\x1b del\x7f";
    const struct {
        std::string bytes;
        std::string json;
    } cases[] = {
        {"plain name.txt", R"("plain name.txt")"},
        {"say \"hi\" \\ back", R"("say \"hi\" \\ back")"},
        {"tab\tline\nret\rbs\bff\f", R"("tab\tline\nret\rbs\bff\f")"},
        {std::string(kControls, sizeof kControls - 1),
         R"("nul\u0000one\u0001esc\u001b del\u007f")"},
        // Well-formed UTF-8 is kept as it is, of every length.
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
         "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
        // Each byte that is not part of well-formed UTF-8 becomes U+FFFD.
        {"bad\xff", R"("bad\ufffd")"},
        {"cut\xe2\x82", R"("cut\ufffd\ufffd")"},
        {"overlong\xc0\x80", R"("overlong\ufffd\ufffd")"},
        {"overlong\xe0\x80\xaf", R"("overlong\ufffd\ufffd\ufffd")"},
        {"surrogate\xed\xa0\x80", R"("surrogate\ufffd\ufffd\ufffd")"},
        {"too high\xf4\x90\x80\x80", R"("too high\ufffd\ufffd\ufffd\ufffd")"},
        {"lone\x80tail", R"("lone\ufffdtail")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(companion::JsonString(c.bytes), c.json);
    }
    companion::JsonObject object;
    object.Text("a", "x").Bool("b", true).Number("c", -12).Null("d").Raw("e", "{\"f\":1}");
    object.Text("a", "y");  // set again: in place
    EXPECT_EQ(object.Encode(), R"({"a":"y","b":true,"c":-12,"d":null,"e":{"f":1}})");
}

// ---- The receipt of a run ------------------------------------------------------

// A record: each member's value as JSON, as Python writes it back
// ("\"removed\"", "true", "null", "2000").
using Record = std::map<std::string, std::string>;

class CompanionReceiptTest : public CompanionTest {
protected:
    // Reads the receipt through Python's JSON parser, which takes only
    // valid JSON: the file must be UTF-8 and each line one object (with no
    // member twice). Fails the test and gives nothing when it is not.
    std::vector<Record> ParseReceipt(const std::string& path) {
        const std::string script = logs / "parse.py";
        WriteFile(script, R"(import json, sys
def members(pairs):
    keys = [key for key, _ in pairs]
    if len(keys) != len(set(keys)):
        sys.exit('a member twice: %r' % keys)
    return dict(pairs)
data = open(sys.argv[1], 'rb').read().decode('utf-8')
if not data.endswith('\n'):
    sys.exit('the last line has no end')
for line in data[:-1].split('\n'):
    record = json.loads(line, object_pairs_hook=members)
    if not isinstance(record, dict):
        sys.exit('not an object: ' + line)
    for key, value in record.items():
        print(key + '\t' + json.dumps(value, separators=(',', ':'), sort_keys=True))
    print()
)");
        const std::string out = logs / "parsed";
        const std::string err = logs / "parse-errors";
        const int status =
            system(("python3 " + script + " " + path + " >" + out + " 2>" + err).c_str());
        if (status != 0) {
            ADD_FAILURE() << "not a valid receipt: " << ReadFile(err) << "\n" << ReadFile(path);
            return {};
        }
        std::vector<Record> records(1);
        for (const std::string& line : Lines(ReadFile(out))) {
            if (line.empty()) {
                records.emplace_back();
                continue;
            }
            const auto tab = line.find('\t');
            records.back()[line.substr(0, tab)] = line.substr(tab + 1);
        }
        records.pop_back();
        return records;
    }

    static std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

    static void ExpectTime(const Record& record, const char* member) {
        static const std::regex iso(R"("\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ")");
        const auto it = record.find(member);
        ASSERT_NE(it, record.end()) << member;
        EXPECT_TRUE(std::regex_match(it->second, iso)) << it->second;
    }

    std::string receipt = logs / "receipt.json";
};

// A run of removed, kept and refused files: one record per file named, in
// order, with every member, then the summary. The names are in it only
// when asked for.
TEST_F(CompanionReceiptTest, EachFileGetsARecordAndTheRunASummary) {
    const std::string odd = "n\xff\x01.txt";
    const struct {
        std::string name;
        const char* outcome;
        const char* overwritten;
        const char* bytes;
        const char* cause;
        const char* nameJson;
    } expected[] = {
        {"a.txt", "\"removed\"", "true", "2000", "null", "\"a.txt\""},
        {"b.txt", "\"kept\"", "false", "2000", "\"overwrite failed: Input/output error\"",
         "\"b.txt\""},
        {"ro.txt", "\"refused\"", "false", "5", "\"not deleted: read-only\"", "\"ro.txt\""},
        {"missing.txt", "\"refused\"", "false", "null",
         "\"not deleted: No such file or directory\"", "\"missing.txt\""},
        {odd, "\"removed\"", "true", "10", "null", R"("n\ufffd\u0001.txt")"},
    };
    for (const bool names : {false, true}) {
        SCOPED_TRACE(names ? "--receipt-names" : "no names");
        MakeWatched("a.txt", 2000);
        MakeWatched("b.txt", 2000);
        WriteFile(files / "ro.txt", "read\n");
        chmod((files / "ro.txt").c_str(), 0444);
        WriteFile(files / odd, "0123456789");
        std::vector<std::string> args = {"-q", "--level", "secret", "--receipt", receipt};
        if (names) {
            args.push_back("--receipt-names");
        }
        for (const auto& e : expected) {
            args.push_back(e.name);
        }
        // The flush of the batch fails, and then b.txt's own.
        const Result run = WipeHere(args, [] { FailFlushes(2); });
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_FALSE(Exists(files / "a.txt"));
        EXPECT_TRUE(Exists(files / "b.txt"));
        EXPECT_FALSE(Exists(files / odd));

        const std::vector<Record> records = ParseReceipt(receipt);
        ASSERT_EQ(records.size(), std::size(expected) + 1);
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            const auto& e = expected[i];
            const Record& r = records[i];
            SCOPED_TRACE(e.name);
            EXPECT_EQ(r.at("kind"), "\"file\"");
            ExpectTime(r, "time");
            EXPECT_EQ(r.at("name_sha256"), Quoted(companion::Sha256Hex(e.name)));
            if (names) {
                EXPECT_EQ(r.at("name"), e.nameJson);
            } else {
                EXPECT_EQ(r.count("name"), 0u);
            }
            EXPECT_EQ(r.at("level"), "\"secret\"");
            EXPECT_EQ(r.at("bytes"), e.bytes);
            EXPECT_EQ(r.at("overwritten"), e.overwritten);
            EXPECT_EQ(r.at("verify"), "null");  // not asked
            EXPECT_EQ(r.at("journal_cleared"), "null");
            EXPECT_EQ(r.at("outcome"), e.outcome);
            EXPECT_EQ(r.at("cause"), e.cause);
            // Where the file was found: what its file system and drive are
            // is the machine's, but each is told or null.
            const bool found = std::string(e.bytes) != "null";
            EXPECT_EQ(r.at("filesystem") == "null", !found) << r.at("filesystem");
            EXPECT_TRUE(r.at("rotational") == "true" || r.at("rotational") == "false" ||
                        (r.at("rotational") == "null"))
                << r.at("rotational");
            EXPECT_EQ(r.size(), names ? 13u : 12u);
        }
        const Record& summary = records.back();
        EXPECT_EQ(summary.at("summary"), "true");
        EXPECT_EQ(summary.at("tool"), "\"tirvane-wipe\"");
        EXPECT_EQ(summary.at("version"), Quoted(TIRVANE_VERSION));
        EXPECT_EQ(summary.at("level"), "\"secret\"");
        EXPECT_EQ(summary.at("interrupted"), "null");
        EXPECT_EQ(summary.at("records"), "5");
        EXPECT_EQ(summary.at("outcomes"), R"({"kept":1,"refused":2,"removed":2})");
        ExpectTime(summary, "start");
        ExpectTime(summary, "end");
        EXPECT_LE(summary.at("start"), summary.at("end"));

        chmod((files / "ro.txt").c_str(), 0644);
        fs::remove(files / "ro.txt");
        fs::remove(files / "b.txt");
    }
}

// Under -r each file found gets a record named as the walk names it, and
// what the walk leaves as it is gets an entry of its own.
TEST_F(CompanionReceiptTest, AWalkRecordsWhatItFoundAndWhatItLeft) {
    MakeDir(files / "d");
    MakeDir(files / "d/e");
    WriteFile(files / "d/a.txt", "a");
    WriteFile(files / "d/e/b.txt", "bb");
    ASSERT_EQ(mkfifo((files / "d/fifo").c_str(), 0600), 0);
    const Result run =
        Wipe({"-qr", "--level", "secret", "--receipt", receipt, "--receipt-names", "d"});
    EXPECT_EQ(run.status, 1) << run.err;
    const std::vector<Record> records = ParseReceipt(receipt);
    ASSERT_EQ(records.size(), 4u);
    std::map<std::string, Record> byName;
    for (std::size_t i = 0; i < 3; ++i) {
        byName[records[i].at("name")] = records[i];
        EXPECT_EQ(records[i].at("name_sha256"),
                  Quoted(companion::Sha256Hex(
                      records[i].at("name").substr(1, records[i].at("name").size() - 2))));
    }
    ASSERT_EQ(byName.count("\"d/a.txt\""), 1u);
    ASSERT_EQ(byName.count("\"d/e/b.txt\""), 1u);
    ASSERT_EQ(byName.count("\"d/fifo\""), 1u);
    EXPECT_EQ(byName["\"d/a.txt\""].at("outcome"), "\"removed\"");
    EXPECT_EQ(byName["\"d/e/b.txt\""].at("bytes"), "2");
    const Record& fifo = byName["\"d/fifo\""];
    EXPECT_EQ(fifo.at("kind"), "\"entry\"");
    EXPECT_EQ(fifo.at("outcome"), "\"left\"");
    EXPECT_EQ(fifo.at("cause"), "\"is a FIFO; left as it is\"");
    EXPECT_EQ(records[3].at("outcomes"), R"({"left":1,"removed":2})");
    fs::remove_all(files / "d");
}

// The receipt is a new file put over FILE at the end: what was there is
// gone whole (a reader that had it open keeps the old text, uncut), a file
// replaced gives its mode, a new one is the owner's only, and nothing else
// is left beside it. A FILE that cannot take it stops the run before
// anything is wiped.
TEST_F(CompanionReceiptTest, TheReceiptReplacesFileWholeOrTheRunDoesNotStart) {
    const struct {
        const char* what;
        const char* before;  // "file", "link", "directory", "" (nothing)
        bool inMissingDirectory;
        int status;
        mode_t mode;
    } cases[] = {
        {"a new file", "", false, 0, 0600},
        {"a file replaced", "file", false, 0, 0640},
        {"a link replaced, not followed", "link", false, 0, 0600},
        {"a directory", "directory", false, 2, 0},
        {"a directory that is not there", "", true, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir where;
        const std::string path =
            c.inMissingDirectory ? where / "no/receipt.json" : where / "receipt.json";
        const std::string before = c.before;
        int oldFd = -1;
        if (before == "file") {
            WriteFile(path, "the old receipt\n");
            chmod(path.c_str(), 0640);
            oldFd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        } else if (before == "link") {
            WriteFile(where / "target", "the link's target\n");
            ASSERT_EQ(symlink("target", path.c_str()), 0);
        } else if (before == "directory") {
            MakeDir(path);
        }
        WriteFile(files / "f.txt", "data");
        const Result run = Wipe({"-q", "--level", "secret", "--receipt", path, "f.txt"});
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.status != 0) {
            EXPECT_TRUE(Exists(files / "f.txt"));
            EXPECT_NE(run.err.find("; nothing is wiped\n"), std::string::npos) << run.err;
            EXPECT_EQ(run.err.rfind("tirvane-wipe: --receipt ", 0), 0u) << run.err;
            continue;
        }
        EXPECT_FALSE(Exists(files / "f.txt"));
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(ParseReceipt(path).size(), 2u);
        std::vector<std::string> left = Entries(where.path());
        std::sort(left.begin(), left.end());
        const std::vector<std::string> expectedLeft =
            before == "link" ? std::vector<std::string>{"receipt.json", "target"}
                             : std::vector<std::string>{"receipt.json"};
        EXPECT_EQ(left, expectedLeft);
        if (before == "link") {
            EXPECT_EQ(ReadFile(where / "target"), "the link's target\n");
        }
        if (oldFd >= 0) {
            struct stat old {};
            ASSERT_EQ(fstat(oldFd, &old), 0);
            EXPECT_EQ(old.st_nlink, 0u);
            EXPECT_NE(old.st_ino, st.st_ino);
            EXPECT_EQ(ReadFile("/proc/self/fd/" + std::to_string(oldFd)), "the old receipt\n");
            close(oldFd);
        }
    }
}

// A step of the receipt's writing that fails leaves what was at FILE as it
// was and nothing beside it, and says so; the files are wiped all the same.
// Writes cut short are taken up where they stopped.
TEST_F(CompanionReceiptTest, AReceiptThatCannotBeWrittenLeavesTheOldOne) {
    const struct {
        const char* call;
        bool shorten;
        const char* cause;  // nullptr: written
    } cases[] = {
        {"fsync", false, "cannot be brought to the disk: Input/output error"},
        {"renameat", false, "cannot be put in place: Input/output error"},
        {"fchmod", false, "cannot set its mode: Input/output error"},
        {"write", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        WriteFile(receipt, "the old receipt\n");
        WriteFile(files / "f.txt", std::string(3000, 'f'));
        const Result run =
            WipeHere({"-q", "--level", "secret", "--receipt", receipt, "f.txt"}, [&c] {
                host::testing::SetFsCallHook([&c](int, const char* call) {
                    host::testing::FsCallFault fault;
                    if (std::strcmp(call, c.call) == 0) {
                        fault.shorten = c.shorten;
                        fault.error = c.shorten ? 0 : EIO;
                    }
                    return fault;
                });
            });
        EXPECT_FALSE(Exists(files / "f.txt"));
        std::vector<std::string> left = Entries(logs.path());
        EXPECT_EQ(std::count_if(
                      left.begin(), left.end(),
                      [](const std::string& name) { return name.rfind(".receipt.json.", 0) == 0; }),
                  0);
        if (c.cause == nullptr) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(ParseReceipt(receipt).size(), 2u);
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tirvane-wipe: --receipt " + receipt + ": " + c.cause +
                               "; no receipt was written\n");
        EXPECT_EQ(ReadFile(receipt), "the old receipt\n");
    }
}

// A signal ends the run after the file under way; the receipt still tells
// what was reached, and that the run was cut short.
TEST_F(CompanionReceiptTest, ARunASignalEndsStillLeavesItsReceipt) {
    WriteFile(files / "a.bin", std::string(3 << 20, 'x'));
    WriteFile(files / "b.txt", "b");
    const Result run =
        WipeHere({"-q", "--level", "secret", "--receipt", receipt, "a.bin", "b.txt"}, [] {
            bool raised = false;
            host::testing::SetFsCallHook([raised](int, const char* call) mutable {
                if (!raised &&
                    (std::strcmp(call, "write") == 0 || std::strcmp(call, "pwrite") == 0)) {
                    raised = true;
                    raise(SIGINT);
                }
                return host::testing::FsCallFault{};
            });
        });
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_TRUE(Exists(files / "a.bin"));
    EXPECT_TRUE(Exists(files / "b.txt"));
    const std::vector<Record> records = ParseReceipt(receipt);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].at("name_sha256"), Quoted(companion::Sha256Hex("a.bin")));
    EXPECT_EQ(records[0].at("outcome"), "\"kept\"");
    EXPECT_EQ(records[0].at("cause").rfind("\"interrupted (SIGINT)", 0), 0u)
        << records[0].at("cause");
    EXPECT_EQ(records[0].at("overwritten"), "false");
    EXPECT_EQ(records[1].at("interrupted"), "\"SIGINT\"");
    EXPECT_EQ(records[1].at("outcomes"), R"({"kept":1})");
}

// ---- Drives that do not turn ---------------------------------------------------

// A file system on a loop device over an image that lies in another file
// system, here on a loop device of a LoopImage: the drive of the inner one
// is the outer one's.
class ImageWithin {
public:
    ImageWithin(const std::string& image, const std::string& mountPoint)
        : image_(image), mountPoint_(mountPoint) {
        MakeDir(mountPoint_);
        const std::string make = "truncate -s 40M " + image_ + " && losetup -f --show " + image_ +
                                 " >" + image_ + ".dev";
        if (system(make.c_str()) != 0) {
            return;
        }
        device_ = ReadFile(image_ + ".dev");
        while (!device_.empty() && device_.back() == '\n') {
            device_.pop_back();
        }
        ok_ =
            !device_.empty() && system(("mkfs.ext4 -q -F " + device_ +
                                        " >/dev/null 2>&1 && mount " + device_ + " " + mountPoint_)
                                           .c_str()) == 0;
    }
    ~ImageWithin() {
        if (!device_.empty()) {
            if (ok_ && system(("umount " + mountPoint_).c_str()) != 0) {
                umount2(mountPoint_.c_str(), MNT_DETACH);
            }
            [[maybe_unused]] const int status = system(("losetup -d " + device_).c_str());
        }
    }
    ImageWithin(const ImageWithin&) = delete;
    ImageWithin& operator=(const ImageWithin&) = delete;
    bool ok() const { return ok_; }
    bool SetRotational(bool rotational) const {
        const std::string name = device_.substr(device_.find_last_of('/') + 1);
        return system(("echo " + std::string(rotational ? "1" : "0") + " > /sys/block/" + name +
                       "/queue/rotational")
                          .c_str()) == 0;
    }
    std::string operator/(const std::string& name) const { return mountPoint_ + "/" + name; }

private:
    std::string image_;
    std::string mountPoint_;
    std::string device_;
    bool ok_ = false;
};

// A drive that does not turn is named once per file system before the
// overwrite, in the receipt, and by --verify: by its own word, or by the
// word of the drive that its loop image lies on.
TEST_F(CompanionReceiptTest, ADriveThatDoesNotTurnIsNamed) {
    // The outer image lies in memory: no drive under it has a say.
    LoopImage outer("ext4", "96M", "", true);
    if (!outer.ok()) {
        GTEST_SKIP() << "needs root, mkfs.ext4, tmpfs and loop devices";
    }
    ImageWithin inner(outer / "inner.img", logs / "inner");
    ASSERT_TRUE(inner.ok());
    keepNotes = true;
    const struct {
        const char* what;
        bool outerTurns;
        bool innerTurns;
        bool onInner;
        bool flash;
    } cases[] = {
        {"a drive that turns", true, true, false, false},
        {"a drive that does not", false, true, false, true},
        {"a loop device that says it does not", true, false, true, true},
        {"a loop image on a drive that does not", false, true, true, true},
        {"a loop image on a drive that turns", true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(outer.SetRotational(c.outerTurns));
        ASSERT_TRUE(inner.SetRotational(c.innerTurns));
        const std::string one = c.onInner ? inner / "one.txt" : outer / "one.txt";
        const std::string two = c.onInner ? inner / "two.txt" : outer / "two.txt";
        WriteFile(one, std::string(5000, 'o'));
        WriteFile(two, std::string(5000, 't'));
        const Result run = Wipe({"--level", "secret", "--verify", "--receipt", receipt, one, two});
        EXPECT_EQ(run.status, 0) << run.err;
        const char* verified = c.flash ? "verified: in place, as the drive shows it"
                                       : "verified: the overwrite is on the blocks that held it";
        std::string expected;
        if (c.flash) {
            expected += "tirvane-wipe: note: " + one +
                        " lies on a solid-state (non-rotational) drive: the drive writes the "
                        "overwrite to new flash pages, and the old ones may stay readable (told "
                        "once per file system)\n";
        }
        expected += "tirvane-wipe: " + one + ": " + verified + "\n";
        expected += "tirvane-wipe: " + two + ": " + verified + "\n";
        EXPECT_EQ(run.err, expected);
        const std::vector<Record> records = ParseReceipt(receipt);
        ASSERT_EQ(records.size(), 3u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(records[i].at("rotational"), c.flash ? "false" : "true");
            EXPECT_EQ(records[i].at("filesystem"), "\"ext4\"");
            EXPECT_EQ(records[i].at("verify"), "\"verified\"");
            EXPECT_EQ(records[i].at("bytes"), "5000");
        }
    }
    // Quiet: no note, and the receipt says the same.
    ASSERT_TRUE(outer.SetRotational(false));
    WriteFile(outer / "q.txt", "q");
    const Result quiet = Wipe({"-q", "--level", "secret", "--receipt", receipt, outer / "q.txt"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    const std::vector<Record> records = ParseReceipt(receipt);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].at("rotational"), "false");
}

// What each level does, as the receipt tells it: Confidential overwrites
// nothing, and verification is told only when asked.
TEST_F(CompanionReceiptTest, TheLevelAndTheVerdictOfEachRun) {
    LoopImage ext4("ext4", "64M");
    if (!ext4.ok()) {
        GTEST_SKIP() << "needs root, mkfs.ext4 and loop devices";
    }
    const struct {
        std::vector<std::string> options;
        const char* level;
        const char* overwritten;
        const char* verify;
    } cases[] = {
        {{"--level", "confidential"}, "\"confidential\"", "false", "null"},
        {{"--level", "confidential", "--verify"}, "\"confidential\"", "false", "null"},
        {{"--level", "secret"}, "\"secret\"", "true", "null"},
        {{"--level", "topsecret", "--verify"}, "\"topsecret\"", "true", "\"verified\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        WriteFile(ext4 / "f.txt", std::string(3000, 'f'));
        std::vector<std::string> args = {"-q", "--receipt", receipt};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(ext4 / "f.txt");
        const Result run = Wipe(args);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<Record> records = ParseReceipt(receipt);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].at("level"), c.level);
        EXPECT_EQ(records[0].at("overwritten"), c.overwritten);
        EXPECT_EQ(records[0].at("verify"), c.verify);
        EXPECT_EQ(records[0].at("filesystem"), "\"ext4\"");
        EXPECT_EQ(records[0].at("outcome"), "\"removed\"");
        EXPECT_EQ(records[1].at("level"), c.level);
    }
}

}  // namespace

// A free-space run leaves one record of its own, a refused one too: the
// directory's SHA-256 (its name only when asked), what was written, whether
// the fill was brought to the disk and removed, how it ended and why.
TEST_F(CompanionReceiptTest, AFreeSpaceRunLeavesItsRecord) {
    LoopImage ext4("ext4", "32M");
    if (!ext4.ok()) {
        GTEST_SKIP() << "needs root, mkfs.ext4 and loop devices";
    }
    WriteFile(files / "plain.txt", "plain");
    const struct {
        std::string dir;
        bool names;
        int status;
        const char* outcome;
        const char* cause;
    } cases[] = {
        {ext4 / "", false, 0, "\"wiped\"", nullptr},
        {ext4 / "", true, 0, "\"wiped\"", nullptr},
        {files / "plain.txt", false, 1, "\"refused\"", "\"not a directory\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir + (c.names ? ", names" : ""));
        std::vector<std::string> args = {"-q", "--free-space", c.dir, "--receipt", receipt};
        if (c.names) {
            args.push_back("--receipt-names");
        }
        const Result run = Wipe(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        const std::vector<Record> records = ParseReceipt(receipt);
        ASSERT_EQ(records.size(), 2u);
        const Record& r = records[0];
        EXPECT_EQ(r.at("kind"), "\"free_space\"");
        ExpectTime(r, "time");
        EXPECT_EQ(r.at("name_sha256"), Quoted(companion::Sha256Hex(c.dir)));
        EXPECT_EQ(r.count("name"), c.names ? 1u : 0u);
        if (c.names) {
            EXPECT_EQ(r.at("name"), Quoted(c.dir));
        }
        EXPECT_EQ(r.at("outcome"), c.outcome);
        if (c.cause == nullptr) {
            EXPECT_EQ(r.at("cause"), "null");
            EXPECT_GT(std::stoll(r.at("bytes")), 8LL << 20);
            EXPECT_EQ(r.at("flushed"), "true");
            EXPECT_EQ(r.at("removed"), "true");
        } else {
            EXPECT_EQ(r.at("cause"), c.cause);
            EXPECT_EQ(r.at("bytes"), "0");
            EXPECT_EQ(r.at("removed"), "false");
        }
        EXPECT_EQ(records[1].at("summary"), "true");
        EXPECT_EQ(records[1].at("records"), "1");
    }
}
