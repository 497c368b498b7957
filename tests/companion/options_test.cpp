// The command line of tirvane-wipe, parsed.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "companion/options.h"

namespace {

using companion::Options;
using companion::ParseOptions;

// Command lines, given as argument lists without the program's name, go through ParseOptions,
// which fills an Options and returns a problem text; an empty text means accepted. Accepted lines
// are compared field by field against GoodCase rows, refused ones only for a non-empty text, and
// the last test pins the exact wording. Each command line gets a fresh Options, so no result
// carries over from the one before.
struct GoodCase {
    std::vector<std::string> args;
    // Kept apart from the level because confidential is 0, the same as the default: "a" expects
    // false and 0, "a --level confidential" expects true and 0.
    bool levelGiven;
    short level;
    // Three states: -1 when neither option was given, 0 after --no-grow, 1 after --grow. With
    // both, the later one wins, so "--grow --no-grow" gives 0.
    int grow;
    // Tells an empty list that was given from no list at all: --doublespace "" expects true with
    // "", a plain "a" expects false with "".
    bool drivesGiven;
    std::string drives;
    bool quiet;
    // What is left once options and their values are taken out, in the given order. A lone "-"
    // counts as a file, and so does everything after "--", even "-q".
    std::vector<std::string> files;
};

TEST(CompanionOptions, AcceptedCommandLines) {
    const GoodCase cases[] = {
        {{"a"}, false, 0, -1, false, "", false, {"a"}},
        {{"--level", "secret", "a", "b"}, true, 1, -1, false, "", false, {"a", "b"}},
        {{"--level=TOPSECRET", "a"}, true, 2, -1, false, "", false, {"a"}},
        {{"a", "--level", "confidential"}, true, 0, -1, false, "", false, {"a"}},
        {{"--grow", "--no-grow", "a"}, false, 0, 0, false, "", false, {"a"}},
        {{"--no-grow", "--grow", "a"}, false, 0, 1, false, "", false, {"a"}},
        {{"--doublespace", "", "a"}, false, 0, -1, true, "", false, {"a"}},
        {{"--doublespace=d,e", "a"}, false, 0, -1, true, "d,e", false, {"a"}},
        {{"--doublespace", "ABCDEFGHIJKLMNOPQRST", "a"},
         false,
         0,
         -1,
         true,
         "ABCDEFGHIJKLMNOPQRST",
         false,
         {"a"}},
        {{"-q", "a"}, false, 0, -1, false, "", true, {"a"}},
        {{"--quiet", "-", "a"}, false, 0, -1, false, "", true, {"-", "a"}},
        {{"--", "--grow", "-q"}, false, 0, -1, false, "", false, {"--grow", "-q"}},
        // Long options shortened to a beginning that names one alone.
        {{"--lev", "secret", "a"}, true, 1, -1, false, "", false, {"a"}},
        {{"--l=topsecret", "a"}, true, 2, -1, false, "", false, {"a"}},
        {{"--gr", "a"}, false, 0, 1, false, "", false, {"a"}},
        {{"--no", "a"}, false, 0, 0, false, "", false, {"a"}},
        {{"--quie", "--d", "cd", "a"}, false, 0, -1, true, "cd", true, {"a"}},
        {{"a", "--", "--lev"}, false, 0, -1, false, "", false, {"a", "--lev"}},
    };
    for (const GoodCase& c : cases) {
        // Names the command line in a failure message, which would otherwise give only the line
        // inside the loop.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Options options;
        EXPECT_EQ(ParseOptions(c.args, options), "");
        EXPECT_FALSE(options.help);
        EXPECT_EQ(options.levelGiven, c.levelGiven);
        // Level names are matched without regard to case and numbered 0 confidential, 1 secret, 2
        // topsecret, so "--level=TOPSECRET" gives 2.
        EXPECT_EQ(options.level, c.level);
        EXPECT_EQ(options.grow, c.grow);
        EXPECT_EQ(options.drivesGiven, c.drivesGiven);
        EXPECT_EQ(options.drives, c.drives);
        EXPECT_EQ(options.quiet, c.quiet);
        EXPECT_EQ(options.files, c.files);
    }
}

TEST(CompanionOptions, RefusedCommandLines) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-q"},
        {"--level", "a"},  // "a" is taken as the level
        {"--level"},
        {"--level=", "a"},
        {"--level", "top secret", "a"},
        {"--doublespace"},
        {"--doublespace", "ABCDEFGHIJKLMNOPQRSTU", "a"},
        {"--grow=1", "a"},
        {"--Grow", "a"},
        {"-g", "a"},
        {"-qg", "a"},  // every letter of a bundle must be an option
        {"-q-", "a"},
        {"--levels", "a"},  // longer than the option is no prefix of it
        {"--x", "a"},
        {"--=secret", "a"},
        {"--rec=yes", "a"},
        {"--vers=2"},
        {"--ver", "a"},  // --version or --verify
        {"-r"},
        {"--clear-journal"},             // needs its PATH
        {"--clear-journal", "/a", "b"},  // wipes nothing
        {"-r", "--clear-journal", "/a"},
        {"--clear-journal", "/a", "--clear-journal", "/b"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        Options options;
        EXPECT_NE(ParseOptions(args, options), "");
    }
}

TEST(CompanionOptions, TheReceiptAndItsNames) {
    const struct {
        std::vector<std::string> args;
        std::string receipt;
        bool names;
        std::vector<std::string> files;
    } cases[] = {
        {{"--receipt", "r.json", "a"}, "r.json", false, {"a"}},
        {{"a", "--receipt=-", "--receipt-names"}, "-", true, {"a"}},
        {{"--receipt-n", "--receipt", "--level", "a"}, "--level", true, {"a"}},
        {{"--receipt", "x", "--receipt", "y", "a"}, "y", false, {"a"}},  // the last one counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Options options;
        EXPECT_EQ(ParseOptions(c.args, options), "");
        EXPECT_TRUE(options.receiptGiven);
        EXPECT_EQ(options.receipt, c.receipt);
        EXPECT_EQ(options.receiptNames, c.names);
        EXPECT_EQ(options.files, c.files);
    }
}

// --clear-journal takes its PATH as its value, and no file.
TEST(CompanionOptions, ClearJournalNeedsNoFile) {
    const struct {
        std::vector<std::string> args;
        std::string path;
        bool quiet;
    } cases[] = {
        {{"--clear-journal", "/mnt"}, "/mnt", false},
        {{"-q", "--clear=-odd"}, "-odd", true},
        {{"--clear-journal", "-", "--quiet"}, "-", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Options options;
        EXPECT_EQ(ParseOptions(c.args, options), "");
        EXPECT_TRUE(options.clearJournalGiven);
        EXPECT_EQ(options.clearJournal, c.path);
        EXPECT_EQ(options.quiet, c.quiet);
        EXPECT_TRUE(options.files.empty());
    }
}

TEST(CompanionOptions, HelpNeedsNoFile) {
    // Help lifts the rule that a file must be named, also when shortened to "--he" or bundled
    // behind another letter as in "-qh".
    for (const char* flag : {"--help", "-h", "--he", "-qh"}) {
        Options options;
        EXPECT_EQ(ParseOptions({flag}, options), "");
        EXPECT_TRUE(options.help);
    }
}

TEST(CompanionOptions, VersionNeedsNoFile) {
    // "--vers" is long enough because --version and --verify part at the fourth letter; "--ver"
    // fits both and is refused above.
    for (const char* flag : {"--version", "--vers"}) {
        Options options;
        EXPECT_EQ(ParseOptions({flag}, options), "");
        EXPECT_TRUE(options.version);
        EXPECT_FALSE(options.help);
    }
    // The version is joined in by the compiler as adjacent string literals, so TIRVANE_VERSION
    // must be a macro that expands to a quoted string.
    EXPECT_EQ(companion::VersionText(), "tirvane-wipe (Tirvane) " TIRVANE_VERSION "\n");
}

TEST(CompanionOptions, BundledShortOptions) {
    const struct {
        std::vector<std::string> args;
        bool quiet;
        bool recursive;
    } cases[] = {
        {{"-qr", "d"}, true, true},      {{"-rq", "d"}, true, true},
        {{"-r", "-q", "d"}, true, true}, {{"--recur", "d"}, false, true},
        {{"-rrr", "d"}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Options options;
        EXPECT_EQ(ParseOptions(c.args, options), "");
        EXPECT_EQ(options.quiet, c.quiet);
        EXPECT_EQ(options.recursive, c.recursive);
        EXPECT_EQ(options.files, std::vector<std::string>{"d"});
    }
}

TEST(CompanionOptions, ProblemsNameTheOptionQuoted) {
    const struct {
        std::vector<std::string> args;
        std::string problem;
    } cases[] = {
        {{"--bogus", "a"}, "unknown option --bogus"},
        {{"-qx", "a"}, "unknown option -x"},
        {{"--le\x1b[2J", "a"}, "unknown option --$'le\\033[2J'"},
        {{"--grow=1", "a"}, "option --grow takes no value"},
        {{"--lev"}, "option --level needs a value"},
        {{"--level", "top\nsecret", "a"},
         "unknown level '$'top\\nsecret'' (confidential, secret or topsecret)"},
        {{"--rec", "a"}, "option --rec is ambiguous (--recursive, --receipt, --receipt-names)"},
        {{"--receipt=", "a"}, "--receipt needs the name of a file"},
        {{"--receipt-names", "a"}, "--receipt-names needs --receipt FILE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Options options;
        EXPECT_EQ(ParseOptions(c.args, options), c.problem);
    }
}

}  // namespace
