// The TIRVANE module: start-up, main window, commands, settings,
// confirmation, dropped-file batch and the small dialogs.
#pragma once

#include "host/types.h"

#ifndef TIRVANE_DRAG_DROP
#define TIRVANE_DRAG_DROP 1
#endif

// The edition's full name: window class, settings section, About title.
extern const char EditionName[];

extern host::HINSTANCE AppInstance;

// ---- Settings -----------------------------------------------------------

struct Settings {
    short SecurityLevel;  // Confidential, Secret or TopSecret
    host::WORD ConfirmDelete;
    host::WORD Minimized;
    host::WORD By512ByteSize;
    char DoubleSpaceDrives[21];
};
extern Settings AppSettings;

constexpr const char* kSettingsFile = "tirvane.ini";

// Reads the five settings into AppSettings; SaveSettings writes the three
// that the menu changes.
void LoadSettings();
// Reads the five settings into `settings` as LoadSettings does (a setting
// read as empty keeps what `settings` held).
void ReadSettings(Settings& settings);
// When the settings file is there but could not be read, says so in a box
// owned by `owner`: the defaults hold for this run, and saves leave the
// file alone.
void TellUnreadSettings(host::HWND owner);
constexpr int kSettingsPathSize = 512;
void SaveSettings();

// ---- Start-up -----------------------------------------------------------

// Set by the command line's --confirm: every wipe of this run is asked
// about first, whatever AppSettings.ConfirmDelete says (which stays as it
// is, and is saved as it is).
extern host::WORD ConfirmAlways;

// Registers the main window's class, unless an earlier instance (previous)
// has.
void RegisterMainClass(host::HINSTANCE instance, host::HINSTANCE previous);
// Creates the main window, attaches the menu, reads the settings and sets the
// menu's check marks; the window is not shown yet. 0 when no window could be
// made.
host::HWND CreateMainWindow(host::HINSTANCE instance);
// Sets the check marks of Confirm Delete and Start As Icon from AppSettings.
void CheckOptionItems(host::HWND mainWindow);

// ---- Menu commands ------------------------------------------------------

constexpr host::UINT CM_ABOUT = 5;
constexpr host::UINT CM_CONFIRM = 7;
constexpr host::UINT CM_SECURITY = 8;
constexpr host::UINT CM_DELETE = 9;
constexpr host::UINT CM_EXIT = 10;
constexpr host::UINT CM_CAVEAT = 13;
constexpr host::UINT CM_MINIMIZED = 14;
constexpr host::UINT CM_HELP = 99;

constexpr const char* kHelpFile = "tirvane.hlp";

host::LRESULT WNDPROC(host::HWND hwnd, host::UINT message, host::WPARAM wParam,
                      host::LPARAM lParam);
void DoCommand(host::HWND hwnd, host::WPARAM command);

// ---- Delete confirmation ------------------------------------------------

constexpr short ConfirmSingle = 0;
constexpr short ConfirmBatch = 1;
constexpr short AnswerDelete = 2;
constexpr short AnswerSkip = 3;
constexpr short AnswerCancelAll = 4;

extern short ConfirmState;
extern char ConfirmCaption[28];

// Composes ConfirmCaption from AppSettings.SecurityLevel.
void ComposeConfirmCaption();
// Asks about the file in SelectedPath: the mode (ConfirmSingle or
// ConfirmBatch) goes in, the answer comes back (AnswerDelete, AnswerSkip or
// AnswerCancelAll; the mode itself when the question could not be shown).
// Sets ConfirmState and ConfirmCaption on the way.
short AskConfirmation(host::HWND owner, short mode);
int RunConfirmDialog(host::HWND owner);
host::BOOL CONFIRMATIONPROC(host::HWND dialog, host::UINT message, host::WPARAM wParam,
                            host::LPARAM lParam);

// ---- Dropped-file batch -------------------------------------------------

extern char StatusText[31];
constexpr host::WPARAM StatusRefreshCommand = 0x401;

#if TIRVANE_DRAG_DROP
// Wipes the files of a drop onto the main window; releases the drop.
void DeleteDroppedFiles(host::HWND mainWindow, host::HDROP drop);
#endif
host::BOOL SPLASHPROC(host::HWND dialog, host::UINT message, host::WPARAM wParam,
                      host::LPARAM lParam);

// ---- Security Level, About, Caveat Emptor -------------------------------

int RunSecurityDialog(host::HWND owner);
host::BOOL SECURITYPROC(host::HWND dialog, host::UINT message, host::WPARAM wParam,
                        host::LPARAM lParam);
void RunAboutDialog(host::HWND owner);
host::BOOL ABOUTPROC(host::HWND dialog, host::UINT message, host::WPARAM wParam,
                     host::LPARAM lParam);
void RunCaveatDialog(host::HWND owner);
host::BOOL CAVEATPROC(host::HWND dialog, host::UINT message, host::WPARAM wParam,
                      host::LPARAM lParam);
