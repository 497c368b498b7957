// Wiping a directory tree, as `rm -r` walks it: every directory is held
// open while its entries are handled, each entry is looked at relative to
// it without following links, and the walk never leaves the file system of
// the top directory. A directory swapped for a link meanwhile sends nothing
// elsewhere. For the console companion; not for the program.
#pragma once

#include <string>

namespace host {

// Whether the entry at hostPath is itself a directory (a link to one is
// not).
bool IsDirectoryEntry(const std::string& hostPath);
// Whether an entry of any kind stands at the DOS path (a link is not
// followed).
bool DosEntryExists(const char* dosPath);
// As rm has it, a tree that is never walked: the root, and a path whose last
// name is "." or ".." (trailing slashes aside). The words of the refusal,
// or nullptr for any other path.
const char* TreeRefusal(const std::string& path);

class TreeVisitor {
public:
    virtual ~TreeVisitor() = default;
    // A regular file found at hostPath. dosPath names the same file on a
    // drive substituted, for the time of this call, for the directory that
    // the walk holds open ("D:\NAME"), so that it reaches this file even
    // when a directory on its path is swapped meanwhile. Returns whether the
    // file is gone.
    virtual bool WipeFound(const std::string& hostPath, const std::string& dosPath) = 0;
    // An entry left where it is, and why, in words that follow its name
    // ("is a FIFO; left as it is", "on another file system; left as it is",
    // "cannot be named as a DOS path: its name holds a backslash or a colon;
    // left untouched", ...).
    virtual void Left(const std::string& hostPath, const std::string& cause) = 0;
    // A directory is about to be removed: what the visitor has left to
    // finish of the files it was given (names that wait) must end first.
    virtual void Settle() {}
};

// Wipes every regular file under the directory at hostPath (absolute) by
// the visitor, removes links found inside as links, and removes each
// directory once it is empty, the top one last. Returns whether the
// directory is gone; a path that TreeRefusal refuses is left, told so.
bool WipeTree(const std::string& hostPath, TreeVisitor& visitor);

}  // namespace host
