// Basic types, handles and constants of the host platform.
// The program sees a 16-bit Windows-style platform; these are our own
// definitions of the values that the program relies on.
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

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
//
// Each kind of handle is a type of its own: a menu handle does not pass for
// a window handle. The literal 0 is the null handle of every kind, and a
// handle tests as a condition like a pointer. A handle becomes a number, or
// a number a handle, only where that is written as a cast: where a handle
// rides in a message parameter (static_cast<WPARAM>(hwnd),
// static_cast<HDROP>(wParam)). Every kind converts to HANDLE, the handle of
// no kind in particular, which becomes one of a kind only by a cast.
template <typename Kind>
class Handle {
    struct Null;  // never defined: only a null pointer constant converts

public:
    constexpr Handle() noexcept = default;
    constexpr Handle(Null*) noexcept {}
    template <std::integral Number>
    constexpr explicit Handle(Number number) noexcept
        : number_(static_cast<unsigned int>(number)) {}
    // Any kind to HANDLE; HANDLE to any kind by a cast.
    template <typename Other>
    constexpr Handle(const Handle<Other>& other) noexcept
        requires(std::is_void_v<Kind> && !std::is_void_v<Other>)
        : number_(other.number_) {}
    template <typename Other>
    constexpr explicit Handle(const Handle<Other>& other) noexcept
        requires(!std::is_void_v<Kind> && std::is_void_v<Other>)
        : number_(other.number_) {}

    constexpr explicit operator bool() const noexcept { return number_ != 0; }
    template <std::integral Number>
    constexpr explicit operator Number() const noexcept {
        return static_cast<Number>(number_);
    }

    friend constexpr bool operator==(const Handle&, const Handle&) noexcept = default;
    friend constexpr auto operator<=>(const Handle&, const Handle&) noexcept = default;

private:
    template <typename>
    friend class Handle;
    unsigned int number_ = 0;
};

using HANDLE = Handle<void>;
using HWND = Handle<struct WindowHandle>;
using HINSTANCE = Handle<struct InstanceHandle>;
using HMODULE = Handle<struct ModuleHandle>;
using HGLOBAL = Handle<struct GlobalHandle>;
using HMENU = Handle<struct MenuHandle>;
using HACCEL = Handle<struct AcceleratorHandle>;
using HCURSOR = Handle<struct CursorHandle>;
using HICON = Handle<struct IconHandle>;
using HBRUSH = Handle<struct BrushHandle>;
using HDROP = Handle<struct DropHandle>;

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
