// Files, memory, texts and profile strings, as the program relies on them,
// over MS-DOS paths. Implemented on POSIX.
#pragma once

#include "host/types.h"

namespace host {

// ---- Files --------------------------------------------------------------

constexpr UINT OF_READ = 0x0000;
constexpr UINT OF_WRITE = 0x0001;
constexpr UINT OF_READWRITE = 0x0002;
constexpr UINT OF_SHARE_EXCLUSIVE = 0x0010;
constexpr UINT OF_DELETE = 0x0200;
constexpr UINT OF_EXIST = 0x4000;

struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    BYTE reserved[4];
    char szPathName[128];
};

// Opens the file named by a DOS path. OF_READ opens for reading,
// OF_READWRITE for reading and writing (refused for a read-only file, and
// for a file whose directory does not let this user delete it),
// OF_EXIST opens and closes again, OF_DELETE deletes. Only regular files
// count: links, directories, devices, FIFOs and sockets fail, and so does a
// name followed by a separator ("F.TXT\": not a directory). Returns a
// handle (OF_EXIST, OF_DELETE: a non-negative value) or HFILE_ERROR.
//
// OF_SHARE_EXCLUSIVE with write access: the file may have no other name
// (another link would keep, or lose, what is written here), and no other
// process may have it open (error 32, "in use by another process"); while
// the handle is open, other processes that open the file are held off, and
// when one got in nonetheless the handle's close fails. Where the file
// system cannot tell, the open goes on.
//
// OF_EXIST with write access checks a file for a change to come, and holds
// on to what it found: the directory and the file itself. Until that file is
// deleted or another file is checked, every call in that DOS directory acts
// in the directory found (even when a name on the path now leads elsewhere),
// each call that changes anything first makes sure that the path still
// leads there, and a call on the held file (under its name, or the name
// that DosRename gave it) makes sure that it is still the file found. When
// one of them finds another directory or file, it and every later call on
// the held directory fail ("changed during the wipe") and touch nothing.
HFILE OpenFile(const char* path, OFSTRUCT* of, UINT style);

// Count read, fewer at the end of the file, or -1.
int _lread(HFILE file, void* buffer, UINT count);
// Count written, or -1. A write of 0 bytes changes nothing. The bytes may
// wait in memory until the position leaves their stretch of the file, or
// until a call that looks at or changes the file on the disk, or the close:
// when they cannot be written then, that call fails.
int _lwrite(HFILE file, const void* buffer, UINT count);
// origin 0 = from the start, 1 = from the current position, 2 = from the
// end. The new position, or -1 (also when leaving the stretch of the file
// that the handle holds in memory needs a write that fails).
FILEPOS _llseek(HFILE file, FILEPOS offset, int origin);
// Closes the handle. When anything was written through it, or its size
// changed, its data reach the device before the call returns.
// 0, or HFILE_ERROR when the data could not be written or committed or the
// handle is bad.
HFILE _lclose(HFILE file);

// Words for the cause of the latest file call that failed: the system's
// ("Permission denied", "No space left on device") or the host's own
// refusal ("is a directory"); "" until one fails. Callers that explain a
// failure in their own words read it right after the failing call.
const char* DosErrorText();
// The DOS error code of the same failure (as OFSTRUCT's nErrCode gives
// it); 0 until one fails.
WORD DosErrorCode();
// Another process has the file open (or another name keeps it).
constexpr WORD ERROR_SHARING_VIOLATION = 32;

// ---- Texts --------------------------------------------------------------

int lstrlen(const char* s);
char* lstrcpy(char* dst, const char* src);
char* lstrcat(char* dst, const char* src);
int lstrcmp(const char* a, const char* b);
int lstrcmpi(const char* a, const char* b);
// Upper-cases in place; returns its argument.
char* AnsiUpper(char* s);
// Texts on this host are already in the program's character set.
void OemToAnsi(const char* src, char* dst);

// ---- Global memory ------------------------------------------------------

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
void* GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
HGLOBAL GlobalFree(HGLOBAL mem);  // 0 on success, the handle on failure

// The run-time heap (malloc and free).
void* HeapAllocate(std::size_t bytes);
void HeapRelease(void* block);

// ---- Profile strings ----------------------------------------------------

// A file name without a directory lives in the Windows directory,
// $XDG_CONFIG_HOME/tirvane (default ~/.config/tirvane).
int GetPrivateProfileString(const char* section, const char* key, const char* deflt, char* buffer,
                            int size, const char* file);
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file);
// Why the settings file could not be read when a key was last read from
// it: the system's words ("Permission denied") or the host's ("is a
// directory", "not a regular file", "larger than 1 MiB"); "" when it was
// read or is not there at all. A file that cannot be read is never saved
// over. `path` gets where the file is (a host path), cut to `size`.
const char* ProfileReadProblem(const char* file, char* path, int size);

// ---- MS-DOS services through the run-time library -----------------------

// Function 1Ch: allocation information of drive (1 = A, 2 = B, 3 = C, ...).
struct DosDiskInfo {
    BYTE sectorsPerCluster;
    WORD bytesPerSector;
    WORD clusters;
    BYTE media;
};
// 0 on success, -1 for a drive that is not mapped or cannot be queried
// (then every field is 0).
int DosGetAllocInfo(int drive, DosDiskInfo* info);

// Function 2Ah: the current date.
struct DosDate {
    WORD year;
    BYTE month;
    BYTE day;
};
void DosGetDate(DosDate* date);

// Calendar time: seconds since 1970-01-01 00:00:00 UTC.
LONG DosTime();

// Function 56h: rename within a drive; fails (-1), leaving both entries as
// they are, when the new name is taken. 0 on success.
int DosRename(const char* oldPath, const char* newPath);

// Functions 5700h and 5701h on a handle: the packed DOS time and date of the
// file's last write, in local time. 0 on success, -1 on failure.
int DosGetFTime(HFILE file, WORD* time, WORD* date);
int DosSetFTime(HFILE file, WORD time, WORD date);

// The file's length (the position is left where it was), or -1.
FILEPOS DosFileLength(HFILE file);
// Sets the file's length; grows with zero bytes. 0 on success, -1 on failure.
int DosChangeSize(HFILE file, FILEPOS length);

// A buffered stream over one handle (mode as the C run-time's fopen).
struct DosStream;
DosStream* DosOpenStream(const char* path, const char* mode);
HFILE DosStreamHandle(DosStream* stream);
int DosCloseStream(DosStream* stream);

// The run-time path splitter: leading blanks skipped, at most 80 characters
// looked at. Each part is cut to its buffer: drive 3, dir 66, name 9, ext 5
// bytes with the terminating zero.
struct DosPathParts {
    char drive[3];
    char dir[66];
    char name[9];
    char ext[5];
};
void DosSplitPath(const char* path, DosPathParts* parts);

// ---- Cursors and the beep ------------------------------------------------

constexpr UINT IDC_ARROW = 0x7F00;
constexpr UINT IDC_WAIT = 0x7F02;
HCURSOR LoadCursor(HINSTANCE instance, UINT id);
HCURSOR SetCursor(HCURSOR cursor);
void MessageBeep(UINT type);

}  // namespace host
