// Texts (ASCII letter case only) and global and heap memory with their
// failure seams.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/kernel.h"
#include "host/testing.h"
#include "support/testsupport.h"

namespace {

// Reduces a comparison result to -1, 0 or 1, so the table pins down the order of two texts and not
// the size of the difference.
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

TEST(Texts, ComparisonsFoldOnlyAsciiLetters) {
    struct Case {
        const char* a;
        const char* b;
        int cmp;
        int cmpi;
    };
    // The signs follow from byte values. For "a[" and "A_", 'a' (0x61) is above 'A' (0x41), which
    // gives 1; with case folded the first letters tie, and '[' (0x5B) below '_' (0x5F) gives -1.
    // The last pair is written in pieces because a hex escape takes in the hex digits that follow
    // it, so the "e" would otherwise join \x9F.
    const std::vector<Case> cases = {
        {"TopSecret", "TopSecret", 0, 0},
        {"topsecret", "TopSecret", 1, 0},
        {"No", "NO", 1, 0},
        {"Secret", "TopSecret", -1, -1},
        {"abc", "ab", 1, 1},
        {"", "a", -1, -1},
        {"a[", "A_", 1, -1},             // '[' < '_' but 'a' > 'A'... ASCII folding to lower
        {"\xC3\xA9", "\xC3\x89", 1, 1},  // é and É stay different
        {"Stra\xC3\x9F"
         "e",
         "STRA\xC3\x9F"
         "E",
         1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(Sign(host::lstrcmp(c.a, c.b)), c.cmp);
        EXPECT_EQ(Sign(host::lstrcmpi(c.a, c.b)), c.cmpi);
        EXPECT_EQ(Sign(host::lstrcmpi(c.b, c.a)), -c.cmpi);
    }
}

TEST(Texts, CopyAppendUpperAndCharacterSets) {
    char buffer[32];
    EXPECT_EQ(host::lstrcpy(buffer, "C:\\DOCS\\"), buffer);
    EXPECT_EQ(host::lstrcat(buffer, "letter.txt"), buffer);
    EXPECT_STREQ(buffer, "C:\\DOCS\\letter.txt");
    EXPECT_EQ(host::lstrlen(buffer), 18);
    EXPECT_EQ(host::lstrlen(nullptr), 0);

    char mixed[] = "abc xyz \xC3\xA9 [z] 1";
    EXPECT_EQ(host::AnsiUpper(mixed), mixed);
    EXPECT_STREQ(mixed, "ABC XYZ \xC3\xA9 [Z] 1");

    char oem[] = "R\xC3\xA9sum\xC3\xA9.TXT";
    char ansi[32];
    host::OemToAnsi(oem, ansi);
    EXPECT_STREQ(ansi, oem);
    host::OemToAnsi(oem, oem);  // in place
    EXPECT_STREQ(oem, "R\xC3\xA9sum\xC3\xA9.TXT");
}

class MemoryTest : public testsupport::HostFixture {};

TEST_F(MemoryTest, GlobalBlocksThroughHandles) {
    host::HGLOBAL zeroed = host::GlobalAlloc(host::GMEM_MOVEABLE | host::GMEM_ZEROINIT, 522);
    ASSERT_TRUE(zeroed);
    auto* bytes = static_cast<unsigned char*>(host::GlobalLock(zeroed));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 522; ++i) {
        ASSERT_EQ(bytes[i], 0) << i;
    }
    std::memset(bytes, 0xAB, 522);  // the whole block is ours
    // A second lock gives the same address and raises the count to 2, so the first unlock leaves 1
    // and returns nonzero, and the second reaches 0.
    EXPECT_EQ(host::GlobalLock(zeroed), bytes);
    EXPECT_NE(host::GlobalUnlock(zeroed), 0);  // still locked once
    EXPECT_EQ(host::GlobalUnlock(zeroed), 0);
    EXPECT_FALSE(host::GlobalFree(zeroed));

    // A freed or made-up handle fails cleanly.
    for (host::HGLOBAL stale : {zeroed, host::HGLOBAL{}, host::HGLOBAL{12345}}) {
        SCOPED_TRACE(static_cast<unsigned>(stale));
        EXPECT_EQ(host::GlobalLock(stale), nullptr);
        EXPECT_EQ(host::GlobalUnlock(stale), 0);
        // Failure hands the handle back, while success gives a zero handle. For the empty handle
        // the two look alike, so this check cannot tell them apart there.
        EXPECT_EQ(host::GlobalFree(stale), stale);
    }
    host::HGLOBAL fixed = host::GlobalAlloc(host::GMEM_FIXED, 16);
    // The freed handle must not come back at once, or a stale copy would reach the new block.
    EXPECT_NE(fixed, zeroed);
    EXPECT_FALSE(host::GlobalFree(fixed));
}

TEST_F(MemoryTest, AllocationsFailWhenTheSeamsSaySo) {
    // The count runs down with each failed call: two allocations fail and the third succeeds
    // without a reset.
    host::testing::FailGlobalAllocs(2);
    EXPECT_FALSE(host::GlobalAlloc(host::GHND, 100));
    EXPECT_FALSE(host::GlobalAlloc(host::GHND, 100));
    host::HGLOBAL ok = host::GlobalAlloc(host::GHND, 100);
    EXPECT_TRUE(ok);
    host::GlobalFree(ok);

    host::testing::FailHeapAllocs(1);
    EXPECT_EQ(host::HeapAllocate(64), nullptr);
    void* block = host::HeapAllocate(64);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, 64);
    host::HeapRelease(block);
}

}  // namespace
