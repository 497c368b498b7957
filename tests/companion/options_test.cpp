// The command line of tirvane-wipe, parsed.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "companion/options.h"

namespace {

using companion::Options;
using companion::ParseOptions;

struct GoodCase {
    std::vector<std::string> args;
    bool levelGiven;
    short level;
    int grow;
    bool drivesGiven;
    std::string drives;
    bool quiet;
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
        {{"--doublespace", "ABCDEFGHIJKLMNOPQRST", "a"}, false, 0, -1, true,
         "ABCDEFGHIJKLMNOPQRST", false, {"a"}},
        {{"-q", "a"}, false, 0, -1, false, "", true, {"a"}},
        {{"--quiet", "-", "a"}, false, 0, -1, false, "", true, {"-", "a"}},
        {{"--", "--grow", "-q"}, false, 0, -1, false, "", false, {"--grow", "-q"}},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Options options;
        EXPECT_EQ(ParseOptions(c.args, options), "");
        EXPECT_FALSE(options.help);
        EXPECT_EQ(options.levelGiven, c.levelGiven);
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
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        Options options;
        EXPECT_NE(ParseOptions(args, options), "");
    }
}

TEST(CompanionOptions, HelpNeedsNoFile) {
    for (const char* flag : {"--help", "-h"}) {
        Options options;
        EXPECT_EQ(ParseOptions({flag}, options), "");
        EXPECT_TRUE(options.help);
    }
}

}  // namespace
