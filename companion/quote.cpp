/*
 * Makes a name fit to show in one line of a message. QuoteName first looks for anything that is
 * neither printable ASCII nor a UTF-8 sequence accepted by Utf8Length, and returns the name
 * unchanged if there is none. Otherwise a second pass builds the quoted form, by the same two
 * tests.
 */
#include "companion/quote.h"

#include <cstdio>

namespace companion {

namespace {

// Length of the valid UTF-8 sequence that starts at s[i], counting a C1
// control (U+0080 to U+009F) as invalid; 0 when there is none.
std::size_t Utf8Length(const std::string& s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    std::size_t n;
    unsigned int code;
    // C0 and C1 could only start overlong forms of ASCII, and bytes above F4 would pass U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    const unsigned int least[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses a code written with more bytes than it needs (E0 80 AF gives 0x2F, below the 0x800
    // that three bytes start at), surrogates, and the C1 controls.
    if (code < least[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code <= 0x9F) {
        return 0;
    }
    return n;
}

bool Plain(unsigned char c) { return c >= 0x20 && c < 0x7F; }

}  // namespace

std::string QuoteName(const std::string& name) {
    bool needed = false;
    for (std::size_t i = 0; i < name.size() && !needed;) {
        if (Plain(static_cast<unsigned char>(name[i]))) {
            ++i;
        } else if (std::size_t n = Utf8Length(name, i)) {
            i += n;
        } else {
            needed = true;
        }
    }
    if (!needed) {
        return name;
    }
    std::string out = "$'";
    for (std::size_t i = 0; i < name.size();) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (Plain(c)) {
            if (c == '\\' || c == '\'') {
                out += '\\';
            }
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (std::size_t n = Utf8Length(name, i)) {
            out.append(name, i, n);
            i += n;
            continue;
        }
        switch (c) {
            case '\a':
                out += "\\a";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\v':
                out += "\\v";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default: {
                char octal[5];
                // Three digits, always: an escape byte followed by the digit 1 becomes \0331, and
                // the shell's reading stops after 033.
                std::snprintf(octal, sizeof octal, "\\%03o", c);
                out += octal;
            }
        }
        // Only this one byte is used up; the bytes after a broken sequence are judged afresh.
        ++i;
    }
    out += '\'';
    return out;
}

}  // namespace companion
