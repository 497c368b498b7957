// What the desktop keeps of a file after the file itself is gone: its
// thumbnails in the user's thumbnail cache (named by the MD5 of the file's
// file:// URI, in every size folder and under fail/), and its bookmark in
// the recent files (recently-used.xbel). A wipe asks the host to forget
// them once the file's name has gone.
#pragma once

#include <string>
#include <vector>

namespace host {

// Something of the desktop's that was left as it was, and why.
struct TraceNote {
    std::string file;   // the host path of the thumbnail or the recent files
    std::string words;  // "could not be read as XML; left as it is"
};

// What ForgetDesktopTraces did.
struct DesktopTraces {
    int thumbnails = 0;        // thumbnails of the file removed
    bool recentEntry = false;  // its bookmark removed from the recent files
    std::vector<TraceNote> notes;
};

// Removes the thumbnails of the file that the DOS path named and its
// bookmark in the recent files; with `overwrite`, each thumbnail is
// overwritten with zeros, brought to the device, before its name goes.
// Only a thumbnail named by the MD5 of the file's URI and whose
// "Thumb::URI" text is that URI is removed, and only the bookmark whose
// href names the file; the recent files are written anew beside the old
// file (its mode and owner kept) and renamed over it, every other byte as
// it was. A recent-files file that cannot be read as XBEL is left as it is,
// with a note. Call it once the file's name is gone.
DesktopTraces ForgetDesktopTraces(const char* dosPath, bool overwrite);

// The same for a file named by its absolute host path, lexically normal
// (as HostPathFromDos gives it).
DesktopTraces ForgetHostFileTraces(const std::string& hostPath, bool overwrite);
// The same for many files gone, in one look at each thumbnail folder and
// one reading of the recent files: what was done for each file, in order
// (the notes of the recent files come with the first).
std::vector<DesktopTraces> ForgetHostFilesTraces(const std::vector<std::string>& hostPaths,
                                                 bool overwrite);

}  // namespace host
