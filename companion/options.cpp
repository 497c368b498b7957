#include "companion/options.h"

#include "filework/filework.h"
#include "host/kernel.h"

namespace companion {

namespace {

bool SameIgnoringCase(const std::string& a, const char* b) {
    return a.find('\0') == std::string::npos && host::lstrcmpi(a.c_str(), b) == 0;
}

bool ParseLevel(const std::string& text, short& level) {
    if (SameIgnoringCase(text, "confidential")) {
        level = Confidential;
    } else if (SameIgnoringCase(text, "secret")) {
        level = Secret;
    } else if (SameIgnoringCase(text, "topsecret")) {
        level = TopSecret;
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::string ParseOptions(const std::vector<std::string>& args, Options& options) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }

        // "--name value" or "--name=value" for the two options with a value.
        std::string name = arg;
        std::string value;
        bool hasValue = false;
        if (arg.rfind("--", 0) == 0) {
            const auto equals = arg.find('=');
            if (equals != std::string::npos) {
                name = arg.substr(0, equals);
                value = arg.substr(equals + 1);
                hasValue = true;
            }
        }
        const bool takesValue = name == "--level" || name == "--doublespace";
        if (!takesValue && hasValue) {
            return "option " + name + " takes no value";
        }
        if (takesValue && !hasValue) {
            if (i + 1 >= args.size()) {
                return "option " + name + " needs a value";
            }
            value = args[++i];
        }

        if (name == "--help" || name == "-h") {
            options.help = true;
        } else if (name == "--quiet" || name == "-q") {
            options.quiet = true;
        } else if (name == "--grow") {
            options.grow = 1;
        } else if (name == "--no-grow") {
            options.grow = 0;
        } else if (name == "--level") {
            if (!ParseLevel(value, options.level)) {
                return "unknown level '" + value + "' (confidential, secret or topsecret)";
            }
            options.levelGiven = true;
        } else if (name == "--doublespace") {
            if (value.size() > kMaxDriveList) {
                return "--doublespace takes at most 20 drive letters";
            }
            options.drives = value;
            options.drivesGiven = true;
        } else {
            return "unknown option " + name;
        }
    }
    if (!options.help && options.files.empty()) {
        return "no file named";
    }
    return std::string();
}

std::string HelpText() {
    return
        "Usage: tirvane-wipe [options] FILE...\n"
        "\n"
        "Wipes each FILE the way Tirvane's File > Delete does after its\n"
        "confirmation, with the settings of the section \"Tirvane For Win 3.1\"\n"
        "of tirvane.ini ($XDG_CONFIG_HOME/tirvane, default ~/.config/tirvane).\n"
        "It asks nothing.\n"
        "\n"
        "Security levels:\n"
        "  confidential  the file is deleted; its contents are NOT overwritten\n"
        "                (the program's default)\n"
        "  secret        the contents are overwritten with a text pattern,\n"
        "                then the file is deleted\n"
        "  topsecret     the file is renamed to a random name, overwritten,\n"
        "                given a random date and time, then deleted\n"
        "\n"
        "Options (each overrides tirvane.ini for this run only):\n"
        "  --level LEVEL        confidential, secret or topsecret\n"
        "  --grow               first grow the file with zeros to the next whole\n"
        "                       allocation unit, so that the overwrite also reaches\n"
        "                       the bytes behind its old end (By512ByteSize=Yes)\n"
        "  --no-grow            do not grow the file (By512ByteSize=No)\n"
        "  --doublespace LETTERS\n"
        "                       drives whose allocation unit counts as 512 bytes\n"
        "                       (DoubleSpaceDrives, at most 20 characters); an\n"
        "                       empty list means 512 bytes on every drive\n"
        "  -q, --quiet          no notice that Confidential does not overwrite\n"
        "  -h, --help           this text\n"
        "  --                   every argument after it is a file\n"
        "\n"
        "FILE is a path on this machine, relative ones taken from the current\n"
        "directory. The wipe sees it as a DOS path: drive C: is the root\n"
        "directory /, so /home/ann/letter.txt is C:\\home\\ann\\letter.txt. A path\n"
        "that has no DOS form (longer than 109 characters, or a name holding a\n"
        "backslash or a colon) is reported and left untouched. Problems with a\n"
        "file (missing, read-only, not a regular file) are reported on standard\n"
        "error as \"File NOT Deleted: PATH\".\n"
        "\n"
        "Exit status: 0 when every file is gone, 1 when any file is left,\n"
        "2 for bad usage (then nothing is touched).\n"
        "\n"
        "Overwriting in place cannot reach copies that the file system, its\n"
        "snapshots, backups or an SSD keep elsewhere; see the README.\n";
}

}  // namespace companion
