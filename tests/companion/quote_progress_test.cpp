// Names in diagnostics, and the progress line, in the companion's process.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "companion/progress.h"
#include "companion/quote.h"

namespace {

using companion::ProgressLine;
using companion::QuoteName;
using std::chrono::milliseconds;

// Checks two makers of text, both of which return strings, so no terminal is needed. QuoteName
// leaves a name alone unless it holds control characters or bytes that are not valid UTF-8.
// ProgressLine is handed its time points by the caller, so the tests step through seconds without
// sleeping: Start opens a file, Due tells whether to draw, Show gives the line, and Finish gives
// what clears it.
TEST(CompanionQuote, NamesAreQuotedOnlyWhenTheyHoldWhatATerminalActsOn) {
    const struct {
        std::string name;
        // Backslashes and single quotes are escaped only inside the $'...' form; a name that needs
        // no quoting keeps them as they are. C2 9B is valid UTF-8 but encodes a control character,
        // so it is escaped too, byte by byte in octal.
        std::string shown;
    } cases[] = {
        {"C:\\HOME\\ANN\\A.TXT", "C:\\HOME\\ANN\\A.TXT"},
        {"with space's.txt", "with space's.txt"},
        {"caf\xC3\xA9.txt", "caf\xC3\xA9.txt"},  // UTF-8 stays
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},        // euro sign
        {"", ""},
        {"a\nFile NOT Deleted: b", "$'a\\nFile NOT Deleted: b'"},
        {"x\x1b]0;owned\x07y", "$'x\\033]0;owned\\ay'"},
        {"C:\\DIR\\it's\tTAB", "$'C:\\\\DIR\\\\it\\'s\\tTAB'"},
        {"del\x7f", "$'del\\177'"},
        {"cr\r", "$'cr\\r'"},
        {"latin1 \xE9t\xE9", "$'latin1 \\351t\\351'"},  // not UTF-8
        {"c1 \xC2\x9B"
         "31m",
         "$'c1 \\302\\23331m'"},                  // CSI as UTF-8
        {"cut \xE2\x82", "$'cut \\342\\202'"},    // sequence cut short
        {"over \xC0\xAF", "$'over \\300\\257'"},  // overlong form
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuoteName(c.name), c.shown);
    }
}

TEST(CompanionProgress, ShowsAfterTheDelayAtMostTenTimesASecond) {
    ProgressLine line(milliseconds(1000));
    // An hour past the clock's epoch, so that the start time differs from a default-made
    // time_point.
    const auto t0 = ProgressLine::Clock::time_point{} + std::chrono::hours(1);
    line.Start("C:\\BIG.BIN", t0);
    EXPECT_FALSE(line.Due(t0));
    EXPECT_FALSE(line.Due(t0 + milliseconds(999)));
    ASSERT_TRUE(line.Due(t0 + milliseconds(1000)));
    // The last argument is the terminal's width; with 0 the line is not shortened. 10 of 40 MiB is
    // 25%, and 10 MiB in the first second gives 10.0 MiB/s.
    const std::string first = line.Show(t0 + milliseconds(1000), 10 << 20, 40 << 20, 0);
    EXPECT_EQ(first, "\r\033[KC:\\BIG.BIN: 10.0 MiB of 40.0 MiB (25%), 10.0 MiB/s");
    // The next drawing is due 100 ms after the last Show: not at 1099, but at 1100.
    EXPECT_FALSE(line.Due(t0 + milliseconds(1050)));
    EXPECT_FALSE(line.Due(t0 + milliseconds(1099)));
    EXPECT_TRUE(line.Due(t0 + milliseconds(1100)));
    // The rate is the average since Start: 30 MiB in 2 s is 15.0 MiB/s, not the 20 of the last
    // second alone.
    const std::string second = line.Show(t0 + milliseconds(2000), 30 << 20, 40 << 20, 0);
    EXPECT_EQ(second, "\r\033[KC:\\BIG.BIN: 30.0 MiB of 40.0 MiB (75%), 15.0 MiB/s");
    EXPECT_EQ(line.Finish(), "\r\033[K");
    EXPECT_FALSE(line.Due(t0 + milliseconds(5000)));  // nothing after the end

    // A file that ends before the delay leaves nothing to clear.
    line.Start("C:\\SMALL.TXT", t0);
    EXPECT_EQ(line.Finish(), "");
}

TEST(CompanionProgress, LineFitsTheTerminal) {
    ProgressLine line(milliseconds(0));
    const auto t0 = ProgressLine::Clock::time_point{} + std::chrono::hours(1);
    // 102 characters, longer than the widest terminal tried, so the name has to be cut at each
    // width.
    const std::string name = "C:\\" + std::string(90, 'd') + "\\LAST.BIN";
    for (int columns : {80, 40, 20, 5}) {
        SCOPED_TRACE(columns);
        line.Start(name, t0);
        // 1000 of 4096 bytes is 24.4%, shown as 24%; 1000 bytes in half a second is 2000 B/s, or
        // 1.95 KiB/s, shown as 2.0.
        const std::string shown = line.Show(t0 + milliseconds(500), 1000, 4096, columns);
        ASSERT_EQ(shown.rfind("\r\033[K", 0), 0u);
        // Drops the four bytes that clear the line, since they take up no column.
        const std::string text = shown.substr(4);
        // The last column stays free, because filling it can make a terminal wrap. At 5 columns
        // that leaves 4 characters. The text is plain ASCII, so bytes equal columns.
        EXPECT_LE(text.size(), static_cast<std::size_t>(columns - 1)) << text;
        if (columns >= 60) {
            // The figures stay whole; the name loses its beginning.
            EXPECT_NE(text.find("1000 B of 4.0 KiB (24%), 2.0 KiB/s"), std::string::npos) << text;
            EXPECT_EQ(text.rfind("...", 0), 0u) << text;
            EXPECT_NE(text.find("LAST.BIN: "), std::string::npos) << text;
        }
        line.Finish();
    }
}

// With the time left: what remains at the rate so far, in minutes and
// seconds, and hours once there are any; none when nothing is left.
TEST(CompanionProgress, TellsTheTimeLeftAtTheRateSoFar) {
    ProgressLine line(milliseconds(0));
    const auto t0 = ProgressLine::Clock::time_point{} + std::chrono::hours(1);
    const struct {
        long long done;
        long long total;
        const char* shown;
    } cases[] = {
        {10 << 20, 40 << 20, "10.0 MiB of 40.0 MiB (25%), 5.0 MiB/s, 0:06 left"},
        {1 << 20, 1553LL << 20, "1.0 MiB of 1.5 GiB (0%), 512.0 KiB/s, 51:44 left"},
        {1 << 20, 7373LL << 20, "1.0 MiB of 7.2 GiB (0%), 512.0 KiB/s, 4:05:44 left"},
        {40 << 20, 40 << 20, "40.0 MiB of 40.0 MiB (100%), 20.0 MiB/s"},
    };
    for (const auto& c : cases) {
        line.Start("free space", t0);
        EXPECT_EQ(line.Show(t0 + milliseconds(2000), c.done, c.total, 0, true),
                  std::string("\r\033[Kfree space: ") + c.shown);
        line.Finish();
    }
    EXPECT_EQ(ProgressLine::Duration(0.4), "0:00");
    EXPECT_EQ(ProgressLine::Duration(59.6), "1:00");
    EXPECT_EQ(ProgressLine::Duration(3600), "1:00:00");
}

}  // namespace
