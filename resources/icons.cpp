// The icons: AAA, the program's own (a page going into a shredder), and LOGO,
// the emblem at the foot of the About box (a shield with a T). Drawn on a
// 16-pixel grid doubled to 32, so that both sizes stay sharp.
#include "resources/resources.h"

namespace {
const char* const kAaaRows[32] = {
    "................................", "................................",
    "......kkkkkkkkkkkkkk............", "......kkkkkkkkkkkkkk............",
    "......kkwwwwwwwwwwkkkk..........", "......kkwwwwwwwwwwkkkk..........",
    "......kkwwllllllllkkggkk........", "......kkwwwwwwwwwwkkggkk........",
    "......kkwwwwwwwwwwkkkkkkkk......", "......kkwwwwwwwwwwkkkkkkkk......",
    "......kkwwllllllllllllwwkk......", "......kkwwwwwwwwwwwwwwwwkk......",
    "......kkwwwwwwwwwwwwwwwwkk......", "......kkwwwwwwwwwwwwwwwwkk......",
    "......kkwwllllllllllllwwkk......", "......kkwwwwwwwwwwwwwwwwkk......",
    "..kkkkkkkkkkkkkkkkkkkkkkkkkkkk..", "..kkkkkkkkkkkkkkkkkkkkkkkkkkkk..",
    "..kkhhhhhhhhhhhhhhhhhhhhhhhhkk..", "..kkhhhhhhhhhhhhhhhhhhhhhhhhkk..",
    "..kkssddddddddddddddddddddsskk..", "..kkssddddddddddddddddddddsskk..",
    "..kkssssssssssssssssssrrrrsskk..", "..kkssssssssssssssssssrrrrsskk..",
    "..kkkkkkkkkkkkkkkkkkkkkkkkkkkk..", "..kkkkkkkkkkkkkkkkkkkkkkkkkkkk..",
    "......kkwwkkwwkkwwkkwwkkwwkk....", "......kkwwkkwwkkwwkkwwkkwwkk....",
    "......kkwwkkwwkkkkkkwwkkwwkk....", "......kkwwkkwwkkkkkkwwkkwwkk....",
    "......kkkkkkwwkk..kkkkkkwwkk....", "......kkkkkkwwkk..kkkkkkwwkk....",
};

const char* const kLogoRows[32] = {
    "................................", "................................",
    "....kkkkkkkkkkkkkkkkkkkkkkkk....", "....kkkkkkkkkkkkkkkkkkkkkkkk....",
    "....kkhhhhhhhhhhbbbbbbbbbbkk....", "....kkhhhhhhhhhhbbbbbbbbbbkk....",
    "....kkhhwwwwwwwwwwwwwwwwbbkk....", "....kkhhwwwwwwwwwwwwwwwwbbkk....",
    "....kkhhwwwwwwwwwwwwwwwwbbkk....", "....kkhhwwwwwwwwwwwwwwwwbbkk....",
    "....kkhhhhhhhhwwwwbbbbbbbbkk....", "....kkhhhhhhhhwwwwbbbbbbbbkk....",
    "....kkhhhhhhhhwwwwbbbbbbbbkk....", "....kkhhhhhhhhwwwwbbbbbbbbkk....",
    "....kkhhhhhhhhwwwwbbbbbbbbkk....", "....kkhhhhhhhhwwwwbbbbbbbbkk....",
    "....kkhhhhhhhhwwwwbbbbbbbbkk....", "....kkhhhhhhhhwwwwbbbbbbbbkk....",
    "....kkhhhhhhhhwwwwbbbbbbbbkk....", "....kkhhhhhhhhwwwwbbbbbbbbkk....",
    "......kkhhhhhhwwwwbbbbbbkk......", "......kkhhhhhhwwwwbbbbbbkk......",
    "......kkhhhhhhwwwwbbbbbbkk......", "......kkhhhhhhwwwwbbbbbbkk......",
    "........kkhhhhhhbbbbbbkk........", "........kkhhhhhhbbbbbbkk........",
    "..........kkhhhhbbbbkk..........", "..........kkhhhhbbbbkk..........",
    "............kkkkkkkk............", "............kkkkkkkk............",
    "................................", "................................",
};

// k outline, w paper, g folded corner, l lines of text, s shredder body,
// h its lit edge, d the slot, r the power light.
const char kAaaPalette[] =
    "k#141414 w#FFFFFF g#BDBDBD l#4F6FA5 s#2E5CA6 h#7FA6E6 d#0F2448 r#E23A2A";
// k outline, b shield, h its lit half, w the letter.
const char kLogoPalette[] = "k#141414 b#1F4E96 h#3A74C8 w#FFFFFF";

}  // namespace

const host::IconTemplate ProgramIcons[] = {
    {"AAA", 32, kAaaPalette, kAaaRows},
    {"LOGO", 32, kLogoPalette, kLogoRows},
};
const int ProgramIconCount = sizeof ProgramIcons / sizeof ProgramIcons[0];
