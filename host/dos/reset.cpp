// One reset of every table the host keeps, for tests: each starts where the
// program starts.
#include <vector>

#include "host/console.h"
#include "host/dos/internal.h"
#include "host/dos/seams.h"
#include "host/drives.h"
#include "host/testing.h"

namespace host {
namespace {

std::vector<void (*)()>& Resets() {
    static std::vector<void (*)()> resets;
    return resets;
}

}  // namespace

namespace core {

void AddReset(void (*reset)()) {
    for (auto added : Resets()) {
        if (added == reset) {
            return;
        }
    }
    Resets().push_back(reset);
}

}  // namespace core

namespace testing {

void ResetHost() {
    // No test's hook sees the reset.
    SetFsCallHook(nullptr);
    // The windows first: closing them may still call into the rest.
    for (auto reset : Resets()) {
        reset();
    }
    core::ResetFiles();
    core::ResetMemory();
    core::seams::Reset();
    core::ResetConsole();
    core::ResetProfiles();
    core::ResetTraces();
    core::ResetInterruption();
    ResetDrives();
}

}  // namespace testing
}  // namespace host
