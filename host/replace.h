// A file written as a whole and put in place at once: a new file beside
// the old one, its data brought to the device, then renamed over it, so
// that a reader finds the old file or the new one, never a part. For the
// console companion's reports; not for the program.
#pragma once

#include <string>

namespace host {

// Whether a file can be put at the host path `path` (relative ones taken
// from the working directory): its directory takes a new file, and what is
// there now, if anything, is a regular file or a link. Makes a new file
// there and removes it again. Else false, with the cause in `problem`.
bool CanReplaceWhole(const std::string& path, std::string& problem);

// Puts `contents` at `path` as a new file: written beside it under a
// temporary name (".NAME.XXXXXX"), committed to the device, renamed over
// what is there (a link is replaced, not followed), and the directory
// committed. A regular file it replaces gives its permission bits; a new
// one is for its owner only (0600). False, with the cause in `problem`,
// when any step fails: then what was at `path` is left as it was.
bool ReplaceWhole(const std::string& path, const std::string& contents, std::string& problem);

}  // namespace host
