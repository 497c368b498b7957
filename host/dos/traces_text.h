// What the desktop keeps of a file, as text: the MD5 that names its
// thumbnails, its file:// URI, the text chunks of a PNG, and its entry in
// the recent files (XBEL). No disk here: see traces.cpp for the files. May
// be included by the host's own tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host::core {

// The MD5 digest of the bytes, as 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view bytes);

// How a path's bytes are written in a file:// URI. Every other byte is
// %XX, in upper-case hexadecimal.
enum class UriEscaping {
    Unreserved,  // letters, digits, "-._~" and "/" kept
    PathChars,   // those, and the other characters a URI path may hold: "!$&'()*+,;=:@"
};

// "file://" and the absolute host path, escaped as asked.
std::string FileUri(const std::string& absolutePath, UriEscaping escaping);

// The host path that a file:// URI names (no host, or "localhost"; no
// query or fragment; %XX decoded). False for any other URI.
bool PathOfFileUri(std::string_view uri, std::string& path);

// The text of the first tEXt chunk (or uncompressed iTXt chunk) of the PNG
// whose keyword is `keyword`. False when the bytes are no PNG or hold none.
bool PngText(std::string_view png, std::string_view keyword, std::string& text);

// An XBEL file's text with the bookmarks of any of `paths` cut out.
struct XbelCut {
    bool parsed = false;             // the text is well-formed XML with an <xbel> root
    int removed = 0;                 // bookmarks cut out
    std::string text;                // the text after the cut; every other byte as it was
    std::vector<std::string> cut;    // the paths whose bookmarks were cut
    std::vector<std::string> named;  // the paths the bookmarks left name
};
// Cuts each <bookmark> element under the root whose href is a file:// URI
// of one of `paths` (compared as decoded paths, whatever the escaping):
// the element's bytes, and when the element stands on lines of its own, the
// leading blanks of its first line and the line end after it.
XbelCut CutXbelBookmarks(std::string_view xbel, const std::vector<std::string>& paths);

}  // namespace host::core
