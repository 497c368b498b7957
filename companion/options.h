// The command line of tirvane-wipe.
#pragma once

#include <string>
#include <vector>

namespace companion {

// Longest DoubleSpaceDrives list, as the settings file holds it.
constexpr std::size_t kMaxDriveList = 20;

struct Options {
    bool help = false;
    bool quiet = false;
    bool levelGiven = false;
    short level = 0;  // Confidential, Secret or TopSecret
    int grow = -1;    // -1 as in the settings file, else 0 or 1
    bool drivesGiven = false;
    std::string drives;
    std::vector<std::string> files;
};

// Parses the arguments that follow the program name. Returns an empty text
// on success, else what is wrong (one line).
std::string ParseOptions(const std::vector<std::string>& args, Options& options);

// The text of --help.
std::string HelpText();

}  // namespace companion
