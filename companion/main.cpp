// tirvane-wipe: wipes the files named on its command line, as the menu
// delete does once the user has confirmed, with the settings of the
// Windows 3.1 edition. For scripts, and for measuring the wipe.
#include <string>
#include <vector>

#include "companion/run.h"

int main(int argc, char** argv) {
    return companion::Run(std::vector<std::string>(argv + 1, argv + argc));
}
