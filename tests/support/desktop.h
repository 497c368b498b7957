// The desktop's traces of files, made for tests: PNG thumbnails with their
// "Thumb::URI" text in a thumbnail cache, and the recent files as GTK
// writes them; and a picture of a directory tree, byte for byte.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace testsupport {

// A small valid PNG (one pixel) that carries the text chunks given
// (keyword, text), in order, before its image data; with `itxt` they are
// written as uncompressed iTXt chunks.
std::string MakePng(const std::vector<std::pair<std::string, std::string>>& texts,
                    bool itxt = false);
// A thumbnail of the file at `uri`, as a thumbnailer writes it.
std::string ThumbnailOf(const std::string& uri);

// "file://" and the path with every byte but letters, digits, "-._~" and
// "/" written %XX.
std::string UriOf(const std::string& absolutePath);

// The thumbnail cache of `cacheHome` ($XDG_CACHE_HOME): the path of the
// thumbnail named for `uri` in `folder` ("normal", "fail/gnome-thumbnail-
// factory"), written with `png`.
std::string PlaceThumbnail(const std::string& cacheHome, const std::string& folder,
                           const std::string& uri, const std::string& png);
// Every folder a thumbnail may stand in.
extern const char* const kThumbnailFolders[5];

// One bookmark of the recent files, as GTK writes it.
std::string XbelBookmark(const std::string& href, const std::string& mime,
                         const std::string& application);
// The recent files holding the bookmarks.
std::string Xbel(const std::vector<std::string>& bookmarks);

// Every regular file under `dir` (by its path below it) with its bytes.
std::map<std::string, std::string> TreeBytes(const std::string& dir);

}  // namespace testsupport
