// The desktop's traces of a file, as text: MD5 (RFC 1321), file:// URIs,
// PNG text chunks and the bookmarks of an XBEL file.

#include "host/dos/traces_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>

namespace host::core {
namespace {

// ---- MD5 ------------------------------------------------------------------

struct Md5 {
    std::uint32_t a = 0x67452301U;
    std::uint32_t b = 0xefcdab89U;
    std::uint32_t c = 0x98badcfeU;
    std::uint32_t d = 0x10325476U;
};

// The sine table: the integer part of 2^32 times |sin(i + 1)|.
const std::array<std::uint32_t, 64>& SineTable() {
    static const std::array<std::uint32_t, 64> table = [] {
        std::array<std::uint32_t, 64> t{};
        for (std::size_t i = 0; i < t.size(); ++i) {
            t[i] = static_cast<std::uint32_t>(
                std::floor(std::fabs(std::sin(static_cast<double>(i + 1))) * 4294967296.0));
        }
        return t;
    }();
    return table;
}

constexpr std::array<int, 64> kShifts = {
    7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
    14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
    4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21,
};

std::uint32_t RotateLeft(std::uint32_t x, int by) { return (x << by) | (x >> (32 - by)); }

// One 64-byte block of the message into the state.
void Md5Block(Md5& state, const unsigned char* block) {
    std::uint32_t m[16];
    for (int i = 0; i < 16; ++i) {
        const unsigned char* p = block + 4 * i;
        m[i] = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
    const std::array<std::uint32_t, 64>& sine = SineTable();
    std::uint32_t a = state.a;
    std::uint32_t b = state.b;
    std::uint32_t c = state.c;
    std::uint32_t d = state.d;
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f = 0;
        int g = 0;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        f = f + a + sine[static_cast<std::size_t>(i)] + m[g];
        a = d;
        d = c;
        c = b;
        b = b + RotateLeft(f, kShifts[static_cast<std::size_t>(i)]);
    }
    state.a += a;
    state.b += b;
    state.c += c;
    state.d += d;
}

const char kHex[] = "0123456789abcdef";
const char kUpperHex[] = "0123456789ABCDEF";

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// ---- PNG ------------------------------------------------------------------

std::uint32_t BigEndian32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

// ---- XML ------------------------------------------------------------------

// A well-formedness scan of an XML document that notes where the root's
// <bookmark> children stand and what their href says.
class XmlScan {
public:
    explicit XmlScan(std::string_view text) : s_(text) {}

    struct Bookmark {
        std::size_t begin = 0;  // its '<'
        std::size_t end = 0;    // just past its last '>'
        std::string href;       // decoded; empty when it has none
    };

    // Whether the whole text is one well-formed document with root `root`.
    bool Document(std::string_view root) {
        if (s_.substr(0, 3) == "\xEF\xBB\xBF") {
            at_ = 3;
        }
        if (Starts("<?xml") && at_ + 5 < s_.size() && IsSpace(s_[at_ + 5])) {
            if (!Instruction()) {
                return false;
            }
        }
        if (!Miscellany(true)) {
            return false;
        }
        std::string name;
        if (!Element(0, name) || name != root) {
            return false;
        }
        return Miscellany(false) && at_ == s_.size();
    }

    std::vector<Bookmark> bookmarks;

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool IsNameStart(char c) {
        const auto u = static_cast<unsigned char>(c);
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
               u >= 0x80;
    }
    static bool IsNameChar(char c) {
        return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    bool Starts(std::string_view what) const { return s_.substr(at_, what.size()) == what; }
    bool AtEnd() const { return at_ >= s_.size(); }
    void Blanks() {
        while (!AtEnd() && IsSpace(s_[at_])) {
            ++at_;
        }
    }
    bool Name(std::string& name) {
        if (AtEnd() || !IsNameStart(s_[at_])) {
            return false;
        }
        const std::size_t start = at_;
        while (!AtEnd() && IsNameChar(s_[at_])) {
            ++at_;
        }
        name.assign(s_.substr(start, at_ - start));
        return true;
    }
    // Past the first `what` from here; false when there is none.
    bool Through(std::string_view what) {
        const std::size_t found = s_.find(what, at_);
        if (found == std::string_view::npos) {
            return false;
        }
        at_ = found + what.size();
        return true;
    }

    // A reference after '&': appends what it stands for.
    bool Reference(std::string& out) {
        const std::size_t semicolon = s_.find(';', at_);
        if (semicolon == std::string_view::npos || semicolon == at_) {
            return false;
        }
        const std::string_view body = s_.substr(at_, semicolon - at_);
        at_ = semicolon + 1;
        if (body == "amp") {
            out += '&';
        } else if (body == "lt") {
            out += '<';
        } else if (body == "gt") {
            out += '>';
        } else if (body == "quot") {
            out += '"';
        } else if (body == "apos") {
            out += '\'';
        } else if (body[0] == '#') {
            const bool hex = body.size() > 1 && body[1] == 'x';
            const std::string_view digits = body.substr(hex ? 2 : 1);
            if (digits.empty() || digits.size() > 8) {
                return false;
            }
            std::uint32_t code = 0;
            for (char c : digits) {
                const int v = hex ? HexValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
                if (v < 0) {
                    return false;
                }
                code = code * (hex ? 16U : 10U) + static_cast<std::uint32_t>(v);
            }
            if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
                return false;
            }
            AppendUtf8(code, out);
        } else {
            return false;  // no entity of a document type is known here
        }
        return true;
    }
    static void AppendUtf8(std::uint32_t code, std::string& out) {
        auto byte = [&out](std::uint32_t v) {
            out += static_cast<char>(static_cast<unsigned char>(v));
        };
        if (code < 0x80) {
            byte(code);
        } else if (code < 0x800) {
            byte(0xC0 | code >> 6);
            byte(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            byte(0xE0 | code >> 12);
            byte(0x80 | (code >> 6 & 0x3F));
            byte(0x80 | (code & 0x3F));
        } else {
            byte(0xF0 | code >> 18);
            byte(0x80 | (code >> 12 & 0x3F));
            byte(0x80 | (code >> 6 & 0x3F));
            byte(0x80 | (code & 0x3F));
        }
    }

    // "<?" ... "?>", at "<?".
    bool Instruction() {
        at_ += 2;
        std::string target;
        return Name(target) && Through("?>");
    }
    // "<!--" ... "-->", at "<!--"; no "--" inside.
    bool Comment() {
        at_ += 4;
        const std::size_t end = s_.find("--", at_);
        if (end == std::string_view::npos || s_.substr(end, 3) != "-->") {
            return false;
        }
        at_ = end + 3;
        return true;
    }
    // Blanks, comments and instructions outside the root (and, before it,
    // a document type without an internal subset).
    bool Miscellany(bool beforeRoot) {
        for (;;) {
            Blanks();
            if (Starts("<!--")) {
                if (!Comment()) {
                    return false;
                }
            } else if (Starts("<?")) {
                if (Starts("<?xml") && at_ + 5 < s_.size() && IsSpace(s_[at_ + 5])) {
                    return false;  // the declaration comes first or not at all
                }
                if (!Instruction()) {
                    return false;
                }
            } else if (beforeRoot && Starts("<!DOCTYPE")) {
                const std::size_t close = s_.find('>', at_);
                const std::size_t subset = s_.find('[', at_);
                if (close == std::string_view::npos || subset < close) {
                    return false;  // its own entities would change what the text says
                }
                at_ = close + 1;
            } else {
                return true;
            }
        }
    }

    // An attribute's quoted value, decoded.
    bool AttributeValue(std::string& value) {
        if (AtEnd() || (s_[at_] != '"' && s_[at_] != '\'')) {
            return false;
        }
        const char quote = s_[at_++];
        value.clear();
        for (;;) {
            if (AtEnd()) {
                return false;
            }
            const char c = s_[at_];
            if (c == quote) {
                ++at_;
                return true;
            }
            if (c == '<') {
                return false;
            }
            ++at_;
            if (c == '&') {
                if (!Reference(value)) {
                    return false;
                }
            } else {
                value += IsSpace(c) ? ' ' : c;
            }
        }
    }

    // An element, at '<', with everything in it; `depth` is 0 for the root.
    bool Element(int depth, std::string& name) {
        if (depth > 256 || !Starts("<")) {
            return false;
        }
        const std::size_t begin = at_;
        ++at_;
        if (!Name(name)) {
            return false;
        }
        std::set<std::string> seen;
        std::string href;
        bool hasHref = false;
        for (;;) {
            const std::size_t before = at_;
            Blanks();
            if (Starts("/>") || Starts(">")) {
                break;
            }
            std::string attribute;
            std::string value;
            if (at_ == before || !Name(attribute)) {
                return false;
            }
            Blanks();
            if (!Starts("=")) {
                return false;
            }
            ++at_;
            Blanks();
            if (!AttributeValue(value) || !seen.insert(attribute).second) {
                return false;
            }
            if (attribute == "href") {
                href = value;
                hasHref = true;
            }
        }
        if (Starts("/>")) {
            at_ += 2;
        } else {
            ++at_;
            if (!Content(depth)) {
                return false;
            }
            // At "</".
            at_ += 2;
            std::string closing;
            if (!Name(closing) || closing != name) {
                return false;
            }
            Blanks();
            if (!Starts(">")) {
                return false;
            }
            ++at_;
        }
        if (depth == 1 && name == "bookmark") {
            bookmarks.push_back(Bookmark{begin, at_, hasHref ? href : std::string()});
        }
        return true;
    }

    // What an element holds, up to its end tag's "</".
    bool Content(int depth) {
        std::string ignored;
        for (;;) {
            if (AtEnd()) {
                return false;
            }
            const char c = s_[at_];
            if (c == '<') {
                if (Starts("</")) {
                    return true;
                }
                if (Starts("<!--")) {
                    if (!Comment()) {
                        return false;
                    }
                } else if (Starts("<![CDATA[")) {
                    at_ += 9;
                    if (!Through("]]>")) {
                        return false;
                    }
                } else if (Starts("<?")) {
                    if (!Instruction()) {
                        return false;
                    }
                } else {
                    std::string child;
                    if (!Element(depth + 1, child)) {
                        return false;
                    }
                }
            } else if (c == '&') {
                ++at_;
                ignored.clear();
                if (!Reference(ignored)) {
                    return false;
                }
            } else {
                ++at_;
            }
        }
    }

    std::string_view s_;
    std::size_t at_ = 0;
};

}  // namespace

std::string Md5Hex(std::string_view bytes) {
    Md5 state;
    std::size_t whole = bytes.size() / 64 * 64;
    for (std::size_t i = 0; i < whole; i += 64) {
        Md5Block(state, reinterpret_cast<const unsigned char*>(bytes.data() + i));
    }
    // The rest, a one bit, zeros, and the length in bits.
    unsigned char tail[128] = {};
    const std::size_t rest = bytes.size() - whole;
    if (rest > 0) {
        std::memcpy(tail, bytes.data() + whole, rest);
    }
    tail[rest] = 0x80;
    const std::size_t tailSize = rest < 56 ? 64 : 128;
    const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8U;
    for (int i = 0; i < 8; ++i) {
        tail[tailSize - 8 + static_cast<std::size_t>(i)] =
            static_cast<unsigned char>(bits >> (8 * i));
    }
    Md5Block(state, tail);
    if (tailSize == 128) {
        Md5Block(state, tail + 64);
    }
    std::string hex;
    for (std::uint32_t word : {state.a, state.b, state.c, state.d}) {
        for (int i = 0; i < 4; ++i) {
            const auto byte = static_cast<unsigned>(word >> (8 * i)) & 0xFFU;
            hex += kHex[byte >> 4];
            hex += kHex[byte & 0xFU];
        }
    }
    return hex;
}

std::string FileUri(const std::string& absolutePath, UriEscaping escaping) {
    std::string uri = "file://";
    for (char c : absolutePath) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~' || c == '/';
        const bool pathChar = c != '\0' && std::strchr("!$&'()*+,;=:@", c) != nullptr;
        if (unreserved || (escaping == UriEscaping::PathChars && pathChar)) {
            uri += c;
        } else {
            const auto u = static_cast<unsigned char>(c);
            uri += '%';
            uri += kUpperHex[u >> 4];
            uri += kUpperHex[u & 0xFU];
        }
    }
    return uri;
}

bool PathOfFileUri(std::string_view uri, std::string& path) {
    constexpr std::string_view kScheme = "file://";
    if (uri.size() < kScheme.size() ||
        !std::equal(kScheme.begin(), kScheme.end(), uri.begin(), [](char a, char b) {
            return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
        })) {
        return false;
    }
    uri.remove_prefix(kScheme.size());
    const std::size_t slash = uri.find('/');
    if (slash == std::string_view::npos) {
        return false;
    }
    const std::string_view authority = uri.substr(0, slash);
    if (!authority.empty() && authority != "localhost") {
        return false;
    }
    const std::string_view encoded = uri.substr(slash);
    path.clear();
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '?' || c == '#') {
            return false;
        }
        if (c != '%') {
            path += c;
            continue;
        }
        const int high = i + 2 < encoded.size() ? HexValue(encoded[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(encoded[i + 2]) : -1;
        if (low < 0) {
            return false;
        }
        path += static_cast<char>(static_cast<unsigned char>(high * 16 + low));
        i += 2;
    }
    return path.find('\0') == std::string::npos;
}

bool PngText(std::string_view png, std::string_view keyword, std::string& text) {
    constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
    if (png.substr(0, kSignature.size()) != kSignature) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(png.data());
    std::size_t at = kSignature.size();
    while (png.size() - at >= 12) {
        const std::uint32_t length = BigEndian32(bytes + at);
        const std::string_view type = png.substr(at + 4, 4);
        if (length > png.size() - at - 12) {
            return false;
        }
        const std::string_view data = png.substr(at + 8, length);
        at += 12 + static_cast<std::size_t>(length);
        if (type == "IEND") {
            return false;
        }
        if (type != "tEXt" && type != "iTXt") {
            continue;
        }
        const std::size_t zero = data.find('\0');
        if (zero == std::string_view::npos || data.substr(0, zero) != keyword) {
            continue;
        }
        std::string_view rest = data.substr(zero + 1);
        if (type == "iTXt") {
            // Compression flag and method, language tag, translated keyword.
            if (rest.size() < 2 || rest[0] != '\0') {
                continue;
            }
            rest.remove_prefix(2);
            bool whole = true;
            for (int field = 0; field < 2 && whole; ++field) {
                const std::size_t end = rest.find('\0');
                whole = end != std::string_view::npos;
                if (whole) {
                    rest.remove_prefix(end + 1);
                }
            }
            if (!whole) {
                continue;
            }
        }
        text.assign(rest);
        return true;
    }
    return false;
}

XbelCut CutXbelBookmarks(std::string_view xbel, const std::vector<std::string>& paths) {
    XbelCut cut;
    XmlScan scan(xbel);
    if (!scan.Document("xbel")) {
        cut.text.assign(xbel);
        return cut;
    }
    cut.parsed = true;
    std::size_t kept = 0;  // the text before this is placed already
    for (const XmlScan::Bookmark& bookmark : scan.bookmarks) {
        std::string path;
        if (!PathOfFileUri(bookmark.href, path)) {
            continue;
        }
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) {
            cut.named.push_back(path);
            continue;
        }
        cut.cut.push_back(path);
        std::size_t begin = bookmark.begin;
        std::size_t end = bookmark.end;
        std::size_t lineStart = begin;
        while (lineStart > kept && (xbel[lineStart - 1] == ' ' || xbel[lineStart - 1] == '\t')) {
            --lineStart;
        }
        std::size_t lineEnd = end;
        while (lineEnd < xbel.size() &&
               (xbel[lineEnd] == ' ' || xbel[lineEnd] == '\t' || xbel[lineEnd] == '\r')) {
            ++lineEnd;
        }
        const bool ownStart = lineStart == 0 || xbel[lineStart - 1] == '\n';
        const bool ownEnd = lineEnd < xbel.size() && xbel[lineEnd] == '\n';
        if (ownStart && ownEnd) {
            begin = lineStart;
            end = lineEnd + 1;
        }
        cut.text.append(xbel.substr(kept, begin - kept));
        kept = end;
        ++cut.removed;
    }
    cut.text.append(xbel.substr(kept));
    return cut;
}

}  // namespace host::core
