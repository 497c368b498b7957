// The File Delete dialog: the user walks drives and directories and picks
// one existing file; OK leaves its full path in SelectedPath.
#include "filework/filedlg.h"

#include <cstring>

#include "filework/filework.h"
#include "host/bwcc.h"
#include "host/kernel.h"
#include "host/ui.h"
#include "host/user.h"
#include "platform/tagged.h"

using namespace host;

HINSTANCE FileWorkInstance;
WORD FileChosen;
WORD FileListAttributes;
char FileSpec[16];
char DirText[96];
char NameText[110];

namespace {

// Procedure-instance thunk of FILEDLGPROC, made once with the main window.
FARPROC FileDialogThunk;

// Set while the file list writes a picked name into the name field, so that
// the field's change handling takes the name as it is.
bool WritingPickedName;

// Subdirectories and drives, no files.
constexpr UINT kDirectoryAttributes = DDL_EXCLUSIVE | DDL_DRIVES | DDL_DIRECTORY;
// Longest directory line that OK takes (DirText with room to spare).
constexpr int kDirLineMax = 94;
// Room for any entry that a list can hold, however long its name.
constexpr int kEntrySize = 512;

const char kNotLocated[] = "File NOT Located";

void EnableOk(HWND dialog, BOOL enable) { EnableWindow(GetDlgItem(dialog, IDOK), enable); }

// Beep and "File NOT Located" with the text given. Retry goes back to the
// name field; any other answer ends the dialog with nothing chosen.
void ReportNotLocated(HWND dialog, const char* text) {
    MessageBeep(0);
    int answer = BWCCMessageBox(dialog, text, kNotLocated, MB_RETRYCANCEL | MB_ICONQUESTION);
    if (answer == IDRETRY) {
        SetFocus(GetDlgItem(dialog, kNameField));
    } else {
        SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    }
}

// Puts the current directory on the directory line and refills the
// directory list from it with every subdirectory and drive.
void ShowCurrentDirectory(HWND dialog) {
    char everything[16] = "";
    DlgDirList(dialog, everything, kDirectoryList, kDirectoryLine, kDirectoryAttributes);
}

BOOL InitDialog(HWND dialog, LPARAM param) {
    if (param == 1) {
        SetWindowText(dialog, "File Delete");
    }
    SendDlgItemMessage(dialog, kNameField, EM_LIMITTEXT, 12, 0);
    DlgDirList(dialog, FileSpec, kFileList, kDirectoryLine, FileListAttributes);
    DlgDirList(dialog, FileSpec, kDirectoryList, kDirectoryLine, kDirectoryAttributes);
    // Its change handling disables OK: FileSpec is empty or a pattern.
    SetDlgItemText(dialog, kNameField, FileSpec);
    return 1;
}

// A pattern typed in the name field refills the file list. A pattern that
// carries a drive or directory makes that place current; the directory line
// and the directory list then follow it, so that OK builds its path in the
// directory that the lists show. A place that cannot be entered changes
// nothing.
void ApplyPattern(HWND dialog, const char* text) {
    char previous[sizeof FileSpec];
    TagLstrcpy(previous, FileSpec, FILEWORK_TAG);
    TagLstrcpy(FileSpec, text, FILEWORK_TAG);
    if (!DlgDirList(dialog, FileSpec, kFileList, 0, FileListAttributes)) {
        TagLstrcpy(FileSpec, previous, FILEWORK_TAG);
        MessageBeep(0);
        return;
    }
    // The listing leaves the pattern part alone: anything cut off was a place.
    if (lstrcmp(FileSpec, text) != 0) {
        ShowCurrentDirectory(dialog);
    }
}

BOOL NameFieldChanged(HWND dialog) {
    char text[14];
    GetDlgItemText(dialog, kNameField, text, sizeof text);
    int length = lstrlen(text);
    // Only a blank at the end of all that the field holds is one typed after
    // a name; a longer text's thirteenth character is no such blank.
    bool wholeText = SendDlgItemMessage(dialog, kNameField, WM_GETTEXTLENGTH, 0, 0) == length;
    if (length > 0 && text[length - 1] == ' ' && wholeText && !WritingPickedName) {
        // A blank typed after a name goes at once; the write raises this
        // handling again, which runs to its end first.
        text[--length] = 0;
        SetDlgItemText(dialog, kNameField, text);
    }
    bool wildcard = std::strchr(text, '*') != nullptr || std::strchr(text, '?') != nullptr;
    if (length >= 1 && length <= 12 && !wildcard) {
        TagLstrcpy(NameText, text, FILEWORK_TAG);
        EnableOk(dialog, 1);
        return 1;
    }
    EnableOk(dialog, 0);
    if (wildcard) {
        ApplyPattern(dialog, text);
    }
    return 1;
}

// The selected entry of a list into entry (kEntrySize bytes, room for a
// name longer than the buffers it is meant for, so that the caller sees
// that it does not fit). False when nothing is selected.
bool SelectedEntry(HWND dialog, int listId, char* entry, BOOL* isPlace) {
    entry[0] = 0;
    *isPlace = DlgDirSelectEx(dialog, entry, kEntrySize, listId);
    return entry[0] != 0;
}

BOOL FilePicked(HWND dialog, bool choose) {
    char entry[kEntrySize];
    BOOL isPlace;
    if (!SelectedEntry(dialog, kFileList, entry, &isPlace)) {
        return 1;
    }
    if (lstrlen(entry) >= static_cast<int>(sizeof NameText)) {
        // Never cut a name: a shorter one could be another file.
        SetDlgItemText(dialog, kNameField, FileSpec);
        ReportNotLocated(dialog, entry);
        return 1;
    }
    TagLstrcpy(NameText, entry, FILEWORK_TAG);
    WritingPickedName = true;
    SetDlgItemText(dialog, kNameField, NameText);
    WritingPickedName = false;
    EnableOk(dialog, 1);
    if (choose) {
        SendMessage(dialog, WM_COMMAND, IDOK, 0);
    }
    return 1;
}

BOOL DirectoryPicked(HWND dialog) {
    char entry[kEntrySize];
    BOOL isPlace;
    if (!SelectedEntry(dialog, kDirectoryList, entry, &isPlace) || !isPlace) {
        return 1;
    }
    if (lstrlen(entry) >= static_cast<int>(sizeof DirText)) {
        MessageBeep(0);
        return 1;
    }
    char line[kEntrySize];
    GetDlgItemText(dialog, kDirectoryLine, line, sizeof line);

    TagLstrcpy(DirText, entry, FILEWORK_TAG);
    SetDlgItemText(dialog, kDirectoryLine, DirText);
    // Back to the pattern; a typed name is dropped and OK disabled.
    SetDlgItemText(dialog, kNameField, FileSpec);
    if (!DlgDirList(dialog, DirText, kDirectoryList, kDirectoryLine, kDirectoryAttributes)) {
        // Could not enter it: stay where we were.
        SetDlgItemText(dialog, kDirectoryLine, line);
        MessageBeep(0);
        return 1;
    }
    DlgDirList(dialog, FileSpec, kFileList, 0, FileListAttributes);
    return 1;
}

BOOL OkPressed(HWND dialog) {
    // The directory line and the name, in room enough to see whether they
    // fit; a path is never cut to fit.
    char line[kEntrySize];
    GetDlgItemText(dialog, kDirectoryLine, line, sizeof line);
    bool lineFits = lstrlen(line) <= kDirLineMax;
    if (lineFits) {
        TagLstrcpy(DirText, line, FILEWORK_TAG);
    }
    char path[2 * kEntrySize];
    TagLstrcpy(path, line, FILEWORK_TAG);
    if (lstrlen(line) > 3) {
        TagLstrcat(path, "\\", FILEWORK_TAG);
    }
    TagLstrcat(path, NameText, FILEWORK_TAG);

    OFSTRUCT of;
    if (!lineFits || lstrlen(path) > kPathSize - 1 ||
        OpenFile(path, &of, OF_EXIST) == HFILE_ERROR) {
        ReportNotLocated(dialog, path);
        return 1;
    }
    TagLstrcpy(NameText, path, FILEWORK_TAG);
    TagLstrcpy(SelectedPath, path, FILEWORK_TAG);
    OemToAnsi(NameText, NameText);
    OemToAnsi(SelectedPath, SelectedPath);
    EndDialog(dialog, 1);
    return 1;
}

}  // namespace

void PrepareFileDialog(HINSTANCE instance, HWND mainWindow) {
    FileWorkInstance = instance;
    FileWorkWindow = mainWindow;
    if (FileDialogThunk == nullptr) {
        FileDialogThunk = MakeProcInstance(FILEDLGPROC, instance);
    }
}

void ReleaseFileDialog() {
    if (FileDialogThunk != nullptr) {
        FreeProcInstance(FileDialogThunk);
        FileDialogThunk = nullptr;
    }
}

int RunFileDialog(HWND owner, LPARAM param) {
    FileListAttributes = DDL_READWRITE;
    int result = 0;
    if (FileDialogThunk != nullptr) {
        result =
            BWCCDialogBoxParam(FileWorkInstance, "DLG_FILEOPEN", owner, FileDialogThunk, param);
    }
    FileChosen = result > 0 ? 1 : 0;
    return result > 0 ? result : 0;
}

BOOL FILEDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        return InitDialog(dialog, lParam);
    }
    if (message != WM_COMMAND) {
        return 0;
    }
    WORD notification = HIWORD(lParam);
    switch (wParam) {
        case kNameField:
            return notification == EN_CHANGE ? NameFieldChanged(dialog) : 1;
        case kFileList:
            if (notification == LBN_SELCHANGE || notification == LBN_DBLCLK) {
                return FilePicked(dialog, notification == LBN_DBLCLK);
            }
            return 0;
        case kDirectoryList:
            if (notification == LBN_SELCHANGE || notification == LBN_DBLCLK) {
                return DirectoryPicked(dialog);
            }
            return 0;
        case IDOK:
            return OkPressed(dialog);
        case IDCANCEL:
            EndDialog(dialog, 0);
            return 1;
        default:
            return 0;
    }
}
