// A value or the fault that kept it from being had: what an internal call of
// the host returns in place of -1 and an errno to be read later. A call
// that gives nothing but success returns a plain Fault, empty when it went
// well. The fault travels as it is up to where it is shown (DosErrorText,
// the companion's line), which alone turns it into words.
#pragma once

#include <cerrno>
#include <utility>

#include "host/dos/fault.h"

namespace host::core {

template <class T>
class [[nodiscard]] Result {
public:
    // Not explicit: a function returns its value, or its fault, as it is.
    Result(T value) : value_(std::move(value)) {}
    // A fault that tells nothing would read as success: it stands as an
    // input/output error.
    Result(const Fault& fault) : fault_(fault ? fault : SystemFault(EIO, nullptr)) {}

    bool ok() const { return !fault_; }
    // What went wrong; empty when ok().
    const Fault& fault() const { return fault_; }
    // The value; a default one unless ok().
    T& value() { return value_; }
    const T& value() const { return value_; }

private:
    T value_{};
    Fault fault_;
};

}  // namespace host::core
