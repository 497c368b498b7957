// Basic types, handles and constants of the host platform.
// The program sees a 16-bit Windows-style platform; these are our own
// definitions of the values that the program relies on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using BOOL = int;
using WPARAM = std::uint16_t;
// Wide enough to carry a pointer (WM_SETTEXT, LB_GETTEXT) on this host;
// the program itself puts only 32-bit values in it.
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HFILE = int;
// A position in a file, or a file's length: wide enough for any file.
using FILEPOS = std::int64_t;

// Every handle is a small number that the host maps to one of its objects.
// 0 is never a valid handle; a stale or foreign handle fails cleanly.
using HANDLE = unsigned int;
using HWND = HANDLE;
using HINSTANCE = HANDLE;
using HMODULE = HANDLE;
using HGLOBAL = HANDLE;
using HMENU = HANDLE;
using HACCEL = HANDLE;
using HCURSOR = HANDLE;
using HICON = HANDLE;
using HBRUSH = HANDLE;
using HDROP = HANDLE;

constexpr HFILE HFILE_ERROR = -1;

constexpr WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr WORD LOWORD(LPARAM v) { return LOWORD(static_cast<DWORD>(v)); }
constexpr WORD HIWORD(LPARAM v) { return HIWORD(static_cast<DWORD>(v)); }
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) {
    return static_cast<LPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}

struct POINT {
    int x;
    int y;
};
struct RECT {
    int left;
    int top;
    int right;
    int bottom;
};

// Procedures the platform calls back.
using WindowProc = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DialogProc = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
// A procedure-instance thunk; on this host it is the dialog procedure itself.
using FARPROC = DialogProc;

}  // namespace host
