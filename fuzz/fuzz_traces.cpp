// The desktop's traces as text: the recent files' bookmarks cut for a path,
// a PNG's text chunks, file:// URIs and MD5. Besides the sanitizers'
// checks: text that is not XBEL comes back as it was; a cut leaves a
// document that still reads, holds no bookmark of the path, and is the
// input less some of its bytes; a URI made of a path names that path again.
//
// Input: one line (the path), then the text (read as XBEL and as a PNG).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/dos/traces_text.h"

namespace {

using namespace host::core;

void Fail(int line) {
    std::fprintf(stderr, "%s:%d: check failed\n", __FILE__, line);
    std::abort();
}
#define Check(ok) ((ok) ? (void)0 : Fail(__LINE__))

// Whether `part` is `whole` with some bytes left out, in order.
bool IsSubsequence(std::string_view part, std::string_view whole) {
    std::size_t at = 0;
    for (char c : whole) {
        if (at < part.size() && part[at] == c) {
            ++at;
        }
    }
    return at == part.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nl = input.find('\n');
    const std::string path(input.substr(0, nl));
    input.remove_prefix(nl == std::string_view::npos ? input.size() : nl + 1);
    // The text on the heap at its exact size, so that reading past it shows.
    const std::string text(input);

    const XbelCut cut = CutXbelBookmarks(text, {path});
    if (!cut.parsed) {
        Check(cut.text == text && cut.removed == 0);
    } else {
        Check((cut.removed == 0) == (cut.text == text));
        Check(IsSubsequence(cut.text, text));
        const XbelCut again = CutXbelBookmarks(cut.text, {path});
        Check(again.parsed && again.removed == 0 && again.text == cut.text);
    }

    std::string found;
    if (PngText(text, path, found)) {
        Check(found.size() < text.size());
    }

    if (!path.empty() && path[0] == '/' && path.find('\0') == std::string::npos) {
        for (UriEscaping escaping : {UriEscaping::Unreserved, UriEscaping::PathChars}) {
            const std::string uri = FileUri(path, escaping);
            std::string back;
            Check(PathOfFileUri(uri, back) && back == path);
        }
    }
    const std::string digest = Md5Hex(text);
    Check(digest.size() == 32 && digest.find_first_not_of("0123456789abcdef") == std::string::npos);
    return 0;
}
