// A descriptor with one owner, closed when the owner goes: held by value,
// moved and never copied, so that no way out of a function leaves it open
// and none closes it twice.
#pragma once

#include <utility>

#include "host/dos/sys.h"

namespace host::core {

class Fd {
public:
    Fd() = default;
    // Owns fd from now (nothing for a negative one).
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.Release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Reset(); }

    // The descriptor, still owned here; -1 for none.
    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int Release() { return std::exchange(fd_, -1); }
    // Closes the descriptor owned, if any, and owns fd instead.
    void Reset(int fd = -1) {
        const int old = std::exchange(fd_, fd);
        if (old >= 0) {
            sys::Close(old);
        }
    }

private:
    int fd_ = -1;
};

}  // namespace host::core
