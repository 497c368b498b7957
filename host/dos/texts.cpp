// Texts: zero-terminated 8-bit strings. Letter case is folded for the ASCII
// letters only; every other byte (UTF-8 included) stands for itself.

#include <cstring>

#include "host/ascii.h"
#include "host/kernel.h"

namespace host {
namespace {

// Measures, copies, joins, compares and upper-cases zero-terminated strings in place of the
// system's text calls. Null pointers are accepted throughout, and the copying functions rely on
// the caller for enough room.
unsigned char FoldLower(unsigned char c) {
    return static_cast<unsigned char>(AsciiLower(static_cast<char>(c)));
}

// strcmp promises only the sign of its result; this makes it exactly -1, 0 or 1.
int Sign(int d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

}  // namespace

int lstrlen(const char* s) { return s == nullptr ? 0 : static_cast<int>(std::strlen(s)); }

char* lstrcpy(char* dst, const char* src) {
    if (dst == nullptr) {
        return nullptr;
    }
    if (src == nullptr) {
        src = "";
    }
    // memmove, as the two texts may overlap; the extra byte is the closing zero.
    std::memmove(dst, src, std::strlen(src) + 1);
    return dst;
}

char* lstrcat(char* dst, const char* src) {
    if (dst == nullptr) {
        return nullptr;
    }
    if (src == nullptr) {
        return dst;
    }
    std::size_t at = std::strlen(dst);
    std::memmove(dst + at, src, std::strlen(src) + 1);
    return dst;
}

int lstrcmp(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) {
        // Null sorts before every text, the empty one included, and equals only null.
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    }
    return Sign(std::strcmp(a, b));
}

int lstrcmpi(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) {
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    while (true) {
        // Compared as unsigned lower-case bytes: bytes above 127 sort after the ASCII ones, and
        // "_" (0x5F) before "A", which counts as 0x61.
        unsigned char x = FoldLower(*p++);
        unsigned char y = FoldLower(*q++);
        if (x != y) {
            return x < y ? -1 : 1;
        }
        if (x == 0) {
            return 0;
        }
    }
}

char* AnsiUpper(char* s) {
    if (s == nullptr) {
        return nullptr;
    }
    for (char* p = s; *p != '\0'; ++p) {
        *p = AsciiUpper(*p);
    }
    return s;
}

void OemToAnsi(const char* src, char* dst) {
    if (src == nullptr || dst == nullptr || src == dst) {
        return;
    }
    // The bytes are copied unchanged, without any conversion between character sets.
    std::memmove(dst, src, std::strlen(src) + 1);
}

}  // namespace host
