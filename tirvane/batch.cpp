// The dropped-file batch of the Windows 3.1 edition: the files dropped onto
// the main window are wiped one after the other under the status window,
// each confirmed first when Confirm Delete is on or the command line asks
// for it (--confirm).
#include "tirvane/tirvane.h"

#if TIRVANE_DRAG_DROP

#include "filework/filework.h"
#include "host/bwcc.h"
#include "host/kernel.h"
#include "host/shell.h"
#include "host/ui.h"
#include "host/user.h"
#include "platform/tagged.h"

using namespace host;

namespace {

constexpr UINT kCountQuery = 0xFFFF;

// Only a full DOS path that fits SelectedPath names a file that the batch
// may take: a drive letter, a colon and a backslash, at most 109 characters.
// Anything else (a URL, a path outside the drives, a path too long, an
// entry with a zero inside it) would have to be cut, and a cut path could
// name another file.
bool IsFullDosPath(const char* entry, UINT length) {
    if (length < 3 || length > static_cast<UINT>(kPathSize - 1) ||
        static_cast<UINT>(lstrlen(entry)) != length) {
        return false;
    }
    char letter = entry[0];
    bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
    return isLetter && entry[1] == ':' && entry[2] == '\\';
}

// The entry is passed over with a beep and the same box the wipe shows for
// a file that it cannot delete, with the host's words for why the entry
// names no file on a drive below it, when the host has any. The status
// window steps aside while the box is up, as it does for a question; the
// next file deleted brings it back.
void RefuseEntry(HWND mainWindow, HWND status, const char* entry) {
    const char* cause = DosErrorText();
    if (status != 0 && IsWindowVisible(status)) {
        ShowWindow(status, SW_HIDE);
    }
    MessageBeep(0);
    std::size_t size = static_cast<std::size_t>(lstrlen(entry) + lstrlen(cause)) + 8;
    char* text = static_cast<char*>(TagHeapAlloc(size, TIRVANE_TAG));
    if (text == nullptr) {
        BWCCMessageBox(mainWindow, entry, "File NOT Deleted", MB_OK | MB_ICONQUESTION);
        return;
    }
    TagLstrcpy(text, entry, TIRVANE_TAG);
    if (cause[0] != 0) {
        TagLstrcat(text, "\r\n\r\n(", TIRVANE_TAG);
        TagLstrcat(text, cause, TIRVANE_TAG);
        TagLstrcat(text, ")", TIRVANE_TAG);
    }
    BWCCMessageBox(mainWindow, text, "File NOT Deleted", MB_OK | MB_ICONQUESTION);
    TagHeapFree(text, TIRVANE_TAG);
}

// "Deleting " and the file's name and extension in capitals.
void ComposeStatusText() {
    DosPathParts parts;
    DosSplitPath(SelectedPath, &parts);
    char nameAndExt[16];
    TagLstrcpy(nameAndExt, parts.name, TIRVANE_TAG);
    TagLstrcat(nameAndExt, parts.ext, TIRVANE_TAG);
    AnsiUpper(nameAndExt);
    TagLstrcpy(StatusText, "Deleting ", TIRVANE_TAG);
    TagLstrcat(StatusText, nameAndExt, TIRVANE_TAG);
}

}  // namespace

void DeleteDroppedFiles(HWND mainWindow, HDROP drop) {
    HWND status = 0;
    FARPROC thunk = MakeProcInstance(SPLASHPROC, AppInstance);
    if (thunk != nullptr) {
        status = BWCCCreateDialog(AppInstance, "DLG_SPLASH", 0, thunk);
        if (status != 0) {
            ShowWindow(status, SW_SHOW);
        }
    }

    UINT count = DragQueryFile(drop, kCountQuery, nullptr, 0);
    for (UINT index = 0; index < count; ++index) {
        UINT length = DragQueryFile(drop, index, nullptr, 0);
        char* name = static_cast<char*>(TagHeapAlloc(length + 1, TIRVANE_TAG));
        if (name == nullptr) {
            BWCCMessageBox(0, "Problems allocating memory.\r\nFile NOT deleted.",
                           "File Delete Error", MB_OK | MB_ICONASTERISK);
            continue;
        }
        DragQueryFile(drop, index, name, length + 1);

        POINT point;
        if (DragQueryPoint(drop, &point) == 0) {
            TagHeapFree(name, TIRVANE_TAG);
            continue;
        }
        if (!IsFullDosPath(name, length)) {
            RefuseEntry(mainWindow, status, name);
            TagHeapFree(name, TIRVANE_TAG);
            continue;
        }

        TagLstrcpy(SelectedPath, name, TIRVANE_TAG);
        // Each file taken is one of a batch, also when nobody is asked.
        ConfirmState = ConfirmBatch;
        short answer = AnswerDelete;

        if (AppSettings.ConfirmDelete || ConfirmAlways) {
            if (status != 0 && IsWindowVisible(status)) {
                ShowWindow(status, SW_HIDE);
            }
            answer = AskConfirmation(mainWindow, ConfirmBatch);
        }

        if (answer == AnswerDelete) {
            if (status != 0) {
                ComposeStatusText();
                if (!IsWindowVisible(status)) {
                    ShowWindow(status, SW_SHOW);
                }
                SendMessage(status, WM_COMMAND, StatusRefreshCommand, 0);
                // The new name is on the screen before the wipe begins.
                UpdateWindow(status);
            }
            DeleteSelectedFile(AppSettings.SecurityLevel, AppSettings.By512ByteSize,
                               AppSettings.DoubleSpaceDrives);
        }

        TagHeapFree(name, TIRVANE_TAG);
        if (answer == AnswerCancelAll) {
            break;
        }
    }

    DragFinish(drop);
    if (status != 0) {
        DestroyWindow(status);
    }
    if (thunk != nullptr) {
        FreeProcInstance(thunk);
    }
}

#endif  // TIRVANE_DRAG_DROP
