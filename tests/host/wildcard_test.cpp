// DOS wildcards as the directory listings match them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/dos/dirread.h"

namespace {

using host::dos::PatternMatches;
using host::dos::WildcardMatch;

struct MatchCase {
    const char* pattern;
    const char* name;
    bool wildcard;  // WildcardMatch
    bool listed;    // PatternMatches
};

const std::vector<MatchCase> kMatchCases = {
    {"*", "", true, true},
    {"", "", true, true},
    {"", "LETTER.TXT", false, true},  // an empty pattern lists every name
    {"*.*", "LETTER.TXT", true, true},
    {"*.*", "README", false, true},  // a name with no dot matches "*.*"
    {"*.", "README", false, true},
    {"*.", "LETTER.TXT", false, false},
    {"README.*", "README", false, true},
    {"*.TXT", "letter.txt", true, true},  // letters without regard to case
    {"*.txt", "LETTER.TXT", true, true},
    {"*.TXT", "LETTER.TXT.BAK", false, false},
    {"L?TTER.TXT", "LETTER.TXT", true, true},
    {"L?TTER.TXT", "LTTER.TXT", false, false},  // '?' is exactly one character
    {"????", "ABC", false, false},
    {"A*B*C", "AXXBYYC", true, true},
    {"A*B*C", "AXXBYY", false, false},
    {"*A", "BANANA", true, true},
    {"*AN*A", "BANANA", true, true},
    {"**", "X", true, true},
    {"A*", "", false, false},
    {"ABC", "ABCD", false, false},
    {"ABCD", "ABC", false, false},
    {"*.T?T", "A.TXT", true, true},
};

TEST(Wildcards, MatchAsDosListsNames) {
    for (const MatchCase& c : kMatchCases) {
        SCOPED_TRACE(std::string("pattern \"") + c.pattern + "\", name \"" + c.name + "\"");
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.wildcard);
        EXPECT_EQ(PatternMatches(c.pattern, c.name), c.listed);
    }
}

// A pattern of many stars against a long name that almost matches: a
// matcher that tries every way of sharing the name out among the stars would
// take years here; this one answers at once.
TEST(Wildcards, ManyStarsOverALongNameFinish) {
    const std::string name(80, 'a');
    EXPECT_FALSE(WildcardMatch("*a*a*a*a*a*b", name.c_str()));
    EXPECT_FALSE(PatternMatches("*a*a*a*a*a*b", name));
    EXPECT_TRUE(WildcardMatch("*a*a*a*a*a*a", name.c_str()));
    const std::string longer = name + "b";
    EXPECT_TRUE(WildcardMatch("*a*a*a*a*a*b", longer.c_str()));
    const std::string stars(40, '*');
    EXPECT_FALSE(WildcardMatch((stars + "b").c_str(), name.c_str()));
}

}  // namespace
