// The icons are drawn as rows of palette characters: every row must be
// whole and every character must be in its palette, or the picture falls
// apart at one size or the other.
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "resources/resources.h"

namespace {

TEST(IconsTest, EveryRowIsWholeAndEveryColourIsInThePalette) {
    ASSERT_EQ(ProgramIconCount, 2);
    for (int i = 0; i < ProgramIconCount; ++i) {
        const host::IconTemplate& icon = ProgramIcons[i];
        SCOPED_TRACE(icon.name);
        EXPECT_EQ(icon.size, 32);
        std::set<char> colours{'.'};
        for (const char* p = icon.palette; *p != '\0';) {
            ASSERT_EQ(p[1], '#') << p;
            colours.insert(p[0]);
            p += std::strcspn(p, " ");
            p += std::strspn(p, " ");
        }
        for (int y = 0; y < icon.size; ++y) {
            std::string row = icon.rows[y];
            ASSERT_EQ(row.size(), static_cast<std::size_t>(icon.size)) << "row " << y;
            for (char c : row) {
                EXPECT_EQ(colours.count(c), 1u) << "row " << y << ": " << c;
            }
        }
        // Drawn on a grid of 2 by 2 pixels, so that 16 pixels stay sharp.
        for (int y = 0; y < icon.size; y += 2) {
            for (int x = 0; x < icon.size; x += 2) {
                char c = icon.rows[y][x];
                bool whole = icon.rows[y][x + 1] == c && icon.rows[y + 1][x] == c &&
                             icon.rows[y + 1][x + 1] == c;
                if (!whole) {
                    // Only fine detail (lines of text) may break the grid.
                    EXPECT_TRUE(c == 'l' || icon.rows[y + 1][x] == 'w') << x << "," << y;
                }
            }
        }
    }
    EXPECT_STREQ(ProgramIcons[0].name, "AAA");
    EXPECT_STREQ(ProgramIcons[1].name, "LOGO");
}

}  // namespace
