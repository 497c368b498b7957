// The generator and the text pattern.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filework/wipe_internal.h"
#include "host/testing.h"
#include "wipe_fixture.h"

namespace {

std::vector<int> Draws(int count) {
    std::vector<int> draws;
    for (int i = 0; i < count; ++i) {
        // DrawRandom advances one shared state, so the vector holds the draws in call order and a
        // test must seed first.
        draws.push_back(DrawRandom());
    }
    return draws;
}

TEST(Generator, SeedOneGivesTheCheckDraws) {
    SeedGenerator(1);
    EXPECT_EQ(Draws(12), (std::vector<int>{346, 130, 10982, 1090, 11656, 7117, 17595, 6415, 22948,
                                           31126, 9004, 14558}));
}

TEST(Generator, SeedZeroStartsWithZeroThenFollowsSeedOne) {
    SeedGenerator(0);
    // One draw after seed 0 leaves the generator where seed 1 starts, so the rest of the list is
    // seed 1's, one place later.
    EXPECT_EQ(Draws(4), (std::vector<int>{0, 346, 130, 10982}));
}

TEST(Generator, ReseedingTwiceStartsOver) {
    SeedGenerator(1);
    // These draws are thrown away; they only move the state on, so that 346 below can come only
    // from the second seeding.
    Draws(5);
    SeedGenerator(1);
    EXPECT_EQ(DrawRandom(), 346);
}

TEST(Generator, DrawsStayWithinFifteenBits) {
    SeedGenerator(0xFFFF);
    for (int draw : Draws(5000)) {
        ASSERT_GE(draw, 0);
        // The upper bound matters to code that scales a draw by 32768: 25 * 32767 / 32768 is 24,
        // so a letter counted from 'A' stops at 'Y'.
        ASSERT_LE(draw, 32767);
    }
}

// Only the low 16 bits of the calendar time seed the generator.
TEST(Generator, ReseedFromClockTakesTheLowSixteenBits) {
    // 65537 is 0x10001, so its low half is 1, as in the other three values.
    const host::LONG clocks[] = {1, 65537, 0x7FFF0001, wipetest::kDec1994Seed1};
    for (host::LONG clock : clocks) {
        host::testing::SetClock([clock] { return clock; });
        // A different seed first, so that a reseed that did nothing would show.
        SeedGenerator(999);
        ReseedFromClock();
        EXPECT_EQ(DrawRandom(), 346) << "clock " << clock;
    }
    host::testing::SetClock([] { return host::LONG{0x00050000}; });
    ReseedFromClock();
    EXPECT_EQ(DrawRandom(), 0);
    host::testing::SetClock(nullptr);
}

TEST(PatternSlots, SlotZeroIsTheVerseList) {
    EXPECT_STREQ(PatternSlots[0], "Romans 3:10 3:23 5:12 6:23 5:8 10:9,10 10:13  ");
}

TEST(PatternSlots, EachSlotIsOneSentenceOfItsLengthPaddedWithZeros) {
    const std::size_t lengths[3] = {46, 55, 49};
    for (int slot = 0; slot < 3; ++slot) {
        std::string text = PatternSlots[slot];
        // This must stop the test on a mismatch, because a text shorter than two characters would
        // make the substr positions below wrap around.
        ASSERT_EQ(text.size(), lengths[slot]) << "slot " << slot;
        EXPECT_EQ(text.substr(text.size() - 2), "  ") << "slot " << slot;
        if (slot > 0) {
            EXPECT_EQ(text.substr(text.size() - 3), ".  ") << "slot " << slot;
            EXPECT_EQ(text.find('\n'), std::string::npos);
        }
        // Starts at the terminator itself.
        for (int i = static_cast<int>(text.size()); i < kSlotSize; ++i) {
            EXPECT_EQ(PatternSlots[slot][i], '\0') << "slot " << slot << " byte " << i;
        }
    }
    EXPECT_EQ(sizeof(PatternSlots), 180u);
}

}  // namespace
