// The command line of tirvane-wipe.
#pragma once

#include <string>
#include <vector>

namespace companion {

// Longest DoubleSpaceDrives list, as the settings file holds it.
constexpr std::size_t kMaxDriveList = 20;

struct Options {
    bool help = false;
    bool version = false;
    bool quiet = false;
    bool recursive = false;
    bool verify = false;
    bool levelGiven = false;
    short level = 0;  // Confidential, Secret or TopSecret
    int grow = -1;    // -1 as in the settings file, else 0 or 1
    bool drivesGiven = false;
    std::string drives;
    bool receiptGiven = false;
    std::string receipt;        // --receipt FILE
    bool receiptNames = false;  // --receipt-names
    bool freeSpaceGiven = false;
    std::string freeSpace;  // the directory whose file system's free space is wiped
    bool clearJournalGiven = false;
    std::string clearJournal;  // --clear-journal PATH
    std::vector<std::string> files;
};

// Parses the arguments that follow the program name, as GNU tools take
// them: short options may be bundled (-qr), a long option may be shortened
// to any prefix that names it alone (--lev), a value follows its long
// option as the next argument or after '=', and "--" ends the options.
// Returns an empty text on success, else what is wrong (one line).
std::string ParseOptions(const std::vector<std::string>& args, Options& options);

// The text of --help and of --version.
std::string HelpText();
std::string VersionText();
// The version alone ("1.2.0").
std::string VersionNumber();

}  // namespace companion
