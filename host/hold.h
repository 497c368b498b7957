// The file that a wipe's first check holds on to: its directory, and the
// check's own descriptor under its lease, so that every later step acts on
// that file or stops, and no other process comes in between.
#pragma once

namespace host {

// Lets go of what the wipe's check holds when the wipe ends, however it
// ends: a wipe keeps one of these for its whole length, so that no lease
// outlives it (another process would wait for it to open the file).
class WipeHold {
public:
    WipeHold() = default;
    ~WipeHold();
    WipeHold(const WipeHold&) = delete;
    WipeHold& operator=(const WipeHold&) = delete;
};

}  // namespace host
