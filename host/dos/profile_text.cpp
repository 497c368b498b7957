// The text of settings files of the classic form:
//
//   [Section]
//   Key=Value
//
// Section and key names match ignoring letter case, blanks around names and
// values do not count, and lines starting with ';' are comments. A UTF-8
// byte order mark at the start of the file is no part of the first line; a
// write keeps it. A write changes one line (or adds one) and leaves every
// other byte of the text as it was.

#include <string>
#include <string_view>
#include <unordered_set>

#include "host/ascii.h"
#include "host/dos/internal.h"

namespace host::core {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// A blank line or a comment.
bool IsFiller(std::string_view text) {
    std::string_view t = Trim(text);
    return t.empty() || t.front() == ';';
}

// One line of the text: where it starts, where its text ends (before "\n"
// or "\r\n", or a "\r" that ends the file) and where the next line starts.
struct LineSpan {
    std::size_t start = 0;
    std::size_t textEnd = 0;
    std::size_t next = 0;
    bool last = false;  // the file ends in this line, without "\n"
    // What ends this line before another one follows.
    std::string_view EndToAdd(std::string_view end) const {
        if (!last) {
            return "";
        }
        return textEnd < next ? "\n" : end;  // after a "\r": the rest of "\r\n"
    }
};

bool NextLine(std::string_view text, std::size_t& at, LineSpan& line) {
    if (at >= text.size()) {
        return false;
    }
    line.start = at;
    std::size_t nl = text.find('\n', at);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    line.textEnd = (end > at && text[end - 1] == '\r') ? end - 1 : end;
    line.next = nl == std::string_view::npos ? text.size() : nl + 1;
    line.last = nl == std::string_view::npos;
    at = line.next;
    return true;
}

// A section line: "[name]" after optional blanks.
bool SectionOf(std::string_view text, std::string_view& name) {
    std::size_t b = 0;
    while (b < text.size() && IsBlank(text[b])) {
        ++b;
    }
    if (b >= text.size() || text[b] != '[') {
        return false;
    }
    std::size_t close = text.find(']', b + 1);
    name = Trim(text.substr(
        b + 1, close == std::string_view::npos ? std::string_view::npos : close - b - 1));
    return true;
}

// A key line: "key=value"; gives the key and where the value starts and
// ends within the line.
bool KeyOf(std::string_view text, std::string_view& key, std::size_t& valueStart,
           std::size_t& valueEnd) {
    if (IsFiller(text)) {
        return false;
    }
    std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) {
        return false;
    }
    key = Trim(text.substr(0, eq));
    valueStart = eq + 1;
    while (valueStart < text.size() && IsBlank(text[valueStart])) {
        ++valueStart;
    }
    valueEnd = text.size();
    while (valueEnd > valueStart && IsBlank(text[valueEnd - 1])) {
        --valueEnd;
    }
    return true;
}

// Where a key is, or where it would go, in a settings file's text (after
// any byte order mark). Offsets count from the start of that text.
struct Spot {
    bool section = false;        // the section is there (its first occurrence)
    bool key = false;            // the key is there, in that section
    std::size_t valueStart = 0;  // the key's value
    std::size_t valueEnd = 0;    // ... without blanks after it
    std::size_t keyTextEnd = 0;  // end of the key line's text
    // The section's last line that is neither blank nor a comment (the
    // section line itself at least): a new key goes after it.
    LineSpan lastOfSection;
    LineSpan lastLine;  // the file's last line, when the section is not there
    bool crlf = false;  // the first line ends in "\r\n"
};

Spot LocateKey(std::string_view text, std::string_view section, std::string_view key) {
    Spot spot;
    std::size_t at = 0;
    LineSpan line;
    bool first = true;
    bool inSection = false;
    while (NextLine(text, at, line)) {
        if (first) {
            spot.crlf = line.textEnd + 2 == line.next;
            first = false;
        }
        spot.lastLine = line;
        std::string_view lineText = text.substr(line.start, line.textEnd - line.start);
        std::string_view name;
        if (SectionOf(lineText, name)) {
            if (inSection) {
                return spot;  // the section ends here
            }
            if (SameName(name, section)) {
                spot.section = true;
                inSection = true;
                spot.lastOfSection = line;
            }
            continue;
        }
        if (!inSection || IsFiller(lineText)) {
            continue;
        }
        spot.lastOfSection = line;
        std::string_view k;
        std::size_t vs = 0;
        std::size_t ve = 0;
        if (KeyOf(lineText, k, vs, ve) && SameName(k, key)) {
            spot.key = true;
            spot.valueStart = line.start + vs;
            spot.valueEnd = line.start + ve;
            spot.keyTextEnd = line.textEnd;
            return spot;
        }
    }
    return spot;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    return text;
}

}  // namespace

bool ProfileLookup(std::string_view contents, std::string_view section, std::string_view key,
                   std::string& value) {
    std::string_view text = WithoutByteOrderMark(contents);
    Spot spot = LocateKey(text, Trim(section), Trim(key));
    if (!spot.key) {
        return false;
    }
    value.assign(text.substr(spot.valueStart, spot.valueEnd - spot.valueStart));
    return true;
}

bool ProfileCanWrite(std::string_view section, std::string_view key, std::string_view value) {
    // A name or value that would break the file's lines, and a key that
    // would read as a comment or a section.
    std::string_view k = Trim(key);
    return section.find_first_of("]\r\n") == std::string_view::npos &&
           key.find_first_of("=\r\n") == std::string_view::npos &&
           value.find_first_of("\r\n") == std::string_view::npos && !k.empty() &&
           k.front() != ';' && k.front() != '[';
}

namespace {

std::string IndexKey(std::string_view section, std::string_view key) {
    std::string k;
    k.reserve(section.size() + key.size() + 1);
    for (char c : section) {
        k += AsciiLower(c);
    }
    k += '\n';  // in no name: names are parts of lines
    for (char c : key) {
        k += AsciiLower(c);
    }
    return k;
}

}  // namespace

ProfileIndex::ProfileIndex(std::string_view contents) {
    std::string_view text = WithoutByteOrderMark(contents);
    std::unordered_set<std::string> sections;
    std::string current;
    bool inSection = false;  // in the first section of its name
    std::size_t at = 0;
    LineSpan line;
    while (NextLine(text, at, line)) {
        std::string_view lineText = text.substr(line.start, line.textEnd - line.start);
        std::string_view name;
        if (SectionOf(lineText, name)) {
            current = IndexKey(name, "");
            inSection = sections.insert(current).second;
            continue;
        }
        std::string_view key;
        std::size_t vs = 0;
        std::size_t ve = 0;
        if (inSection && KeyOf(lineText, key, vs, ve)) {
            values_.emplace(current + IndexKey("", key).substr(1),
                            std::string(lineText.substr(vs, ve - vs)));
        }
    }
}

bool ProfileIndex::Find(std::string_view section, std::string_view key, std::string& value) const {
    auto it = values_.find(IndexKey(Trim(section), Trim(key)));
    if (it == values_.end()) {
        return false;
    }
    value = it->second;
    return true;
}

std::string ProfileUpdate(std::string_view contents, std::string_view section, std::string_view key,
                          std::string_view value) {
    std::string_view text = WithoutByteOrderMark(contents);
    std::string_view bom = contents.substr(0, contents.size() - text.size());
    // Blanks around names and values do not count: they are not written.
    section = Trim(section);
    key = Trim(key);
    value = Trim(value);
    Spot spot = LocateKey(text, section, key);
    std::string_view end = spot.crlf ? "\r\n" : "\n";
    std::string keyLine = std::string(key) + "=" + std::string(value);
    std::string out(bom);
    out.reserve(contents.size() + keyLine.size() + section.size() + 8);
    if (spot.key) {
        out += text.substr(0, spot.valueStart);
        out += value;
        out += text.substr(spot.keyTextEnd);
    } else if (spot.section) {
        // After the section's last key: blank lines and comments that end
        // it belong with what follows.
        const LineSpan& after = spot.lastOfSection;
        out += text.substr(0, after.next);
        out += after.EndToAdd(end);
        out += keyLine;
        out += end;
        out += text.substr(after.next);
    } else {
        out += text;
        if (!text.empty()) {
            const LineSpan& last = spot.lastLine;
            out += last.EndToAdd(end);
            if (!Trim(text.substr(last.start, last.textEnd - last.start)).empty()) {
                out += end;
            }
        }
        out += "[";
        out += section;
        out += "]";
        out += end;
        out += keyLine;
        out += end;
    }
    return out;
}

}  // namespace host::core
