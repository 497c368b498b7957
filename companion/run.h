// tirvane-wipe as a whole, callable from tests in their own process.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace companion {

// Runs tirvane-wipe with the arguments that follow the program name and
// returns its exit status. Writes to standard output and standard error.
int Run(const std::vector<std::string>& args);

// The name of a signal that interrupts the run ("SIGINT").
const char* SignalName(int signal);

namespace testing {
// How long a file must take before its progress line shows (one second
// unless a test says otherwise).
void SetProgressDelay(std::chrono::milliseconds delay);
}  // namespace testing

}  // namespace companion
