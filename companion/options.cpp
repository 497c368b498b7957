#include "companion/options.h"

#include "companion/quote.h"
#include "filework/filework.h"
#include "host/kernel.h"

#ifndef TIRVANE_VERSION
#error "TIRVANE_VERSION comes from the build (the project's version)"
#endif

namespace companion {

namespace {

enum class Id {
    Help,
    Version,
    Quiet,
    Recursive,
    Grow,
    NoGrow,
    Level,
    DoubleSpace,
    Verify,
    Receipt,
    ReceiptNames,
    FreeSpace,
    ClearJournal,
};

struct OptionDef {
    Id id;
    const char* longName;
    char shortName;  // 0: none
    // Looked at for long options only. A short option is applied with an empty value, so a row
    // with both a letter and a value would need more parsing in ParseOptions.
    bool takesValue;
};

const OptionDef kOptions[] = {
    {Id::Help, "help", 'h', false},
    {Id::Version, "version", 0, false},
    {Id::Quiet, "quiet", 'q', false},
    {Id::Recursive, "recursive", 'r', false},
    {Id::Grow, "grow", 0, false},
    {Id::NoGrow, "no-grow", 0, false},
    {Id::Level, "level", 0, true},
    {Id::DoubleSpace, "doublespace", 0, true},
    {Id::Verify, "verify", 0, false},
    {Id::Receipt, "receipt", 0, true},
    {Id::ReceiptNames, "receipt-names", 0, false},
    {Id::FreeSpace, "free-space", 0, true},
    {Id::ClearJournal, "clear-journal", 0, true},
};

bool SameIgnoringCase(const std::string& a, const char* b) {
    // lstrcmpi gets a C string, which ends at the first NUL. Without the first test, "secret"
    // followed by a NUL and more text would pass as "secret".
    return a.find('\0') == std::string::npos && host::lstrcmpi(a.c_str(), b) == 0;
}

// Writes `level` only when the text names one; on false the caller's value stands.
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

// The option that a long name names: itself, or the only option that it is
// a prefix of. Sets `problem` when none or several do.
const OptionDef* FindLong(const std::string& name, std::string& problem) {
    // A whole name is tried before any prefix, so an option stays reachable even if a longer one
    // that begins with its name joins the table.
    for (const OptionDef& def : kOptions) {
        if (name == def.longName) {
            return &def;
        }
    }
    std::vector<const OptionDef*> matches;
    for (const OptionDef& def : kOptions) {
        // rfind with position 0 can match only at the start, which makes it a prefix test. An
        // empty name, as in "--=x", would be a prefix of every row; it is kept out and ends as an
        // unknown option.
        if (!name.empty() && std::string(def.longName).rfind(name, 0) == 0) {
            matches.push_back(&def);
        }
    }
    if (matches.size() == 1) {
        return matches.front();
    }
    if (matches.empty()) {
        problem = "unknown option --" + QuoteName(name);
        return nullptr;
    }
    problem = "option --" + QuoteName(name) + " is ambiguous (";
    for (std::size_t i = 0; i < matches.size(); ++i) {
        problem += std::string(i > 0 ? ", " : "") + "--" + matches[i]->longName;
    }
    problem += ")";
    return nullptr;
}

const OptionDef* FindShort(char letter) {
    for (const OptionDef& def : kOptions) {
        // Rows without a letter hold 0 and are passed over, so a NUL character in an argument
        // cannot pick one of them.
        if (def.shortName != 0 && def.shortName == letter) {
            return &def;
        }
    }
    return nullptr;
}

std::string Apply(const OptionDef& def, const std::string& value, Options& options) {
    switch (def.id) {
        case Id::Help:
            options.help = true;
            break;
        case Id::Version:
            options.version = true;
            break;
        case Id::Quiet:
            options.quiet = true;
            break;
        case Id::Recursive:
            options.recursive = true;
            break;
        case Id::Grow:
            options.grow = 1;
            break;
        case Id::NoGrow:
            options.grow = 0;
            break;
        case Id::Verify:
            options.verify = true;
            break;
        case Id::Receipt:
            if (value.empty()) {
                return "--receipt needs the name of a file";
            }
            options.receipt = value;
            options.receiptGiven = true;
            break;
        case Id::ReceiptNames:
            options.receiptNames = true;
            break;
        case Id::FreeSpace:
            if (value.empty()) {
                return "--free-space needs a directory";
            }
            options.freeSpace = value;
            options.freeSpaceGiven = true;
            break;
        case Id::ClearJournal:
            if (options.clearJournalGiven) {
                return "--clear-journal takes one PATH";
            }
            options.clearJournal = value;
            options.clearJournalGiven = true;
            break;
        case Id::Level:
            if (!ParseLevel(value, options.level)) {
                return "unknown level '" + QuoteName(value) +
                       "' (confidential, secret or topsecret)";
            }
            options.levelGiven = true;
            break;
        case Id::DoubleSpace:
            if (value.size() > kMaxDriveList) {
                return "--doublespace takes at most 20 drive letters";
            }
            // Letters, and blanks or punctuation between them ("C,D", "C: D").
            if (value.find_first_not_of(
                    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz ,;:") !=
                std::string::npos) {
                return "--doublespace takes drive letters, not '" + QuoteName(value) + "'";
            }
            options.drives = value;
            options.drivesGiven = true;
            break;
    }
    return std::string();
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

        if (arg[1] != '-') {
            // One or more short options, bundled: -q, -qr.
            for (std::size_t k = 1; k < arg.size(); ++k) {
                const OptionDef* def = FindShort(arg[k]);
                if (def == nullptr) {
                    return "unknown option -" + QuoteName(std::string(1, arg[k]));
                }
                std::string problem = Apply(*def, std::string(), options);
                if (!problem.empty()) {
                    return problem;
                }
            }
            continue;
        }

        // "--name", "--name value" or "--name=value".
        std::string name = arg.substr(2);
        std::string value;
        bool hasValue = false;
        const auto equals = name.find('=');
        if (equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            hasValue = true;
        }
        std::string problem;
        const OptionDef* def = FindLong(name, problem);
        if (def == nullptr) {
            return problem;
        }
        const std::string shown = std::string("--") + def->longName;
        if (!def->takesValue && hasValue) {
            return "option " + shown + " takes no value";
        }
        if (def->takesValue && !hasValue) {
            if (i + 1 >= args.size()) {
                return "option " + shown + " needs a value";
            }
            value = args[++i];
        }
        problem = Apply(*def, value, options);
        if (!problem.empty()) {
            return problem;
        }
    }
    if (options.clearJournalGiven && !options.help && !options.version) {
        if (!options.files.empty() || options.recursive || options.freeSpaceGiven) {
            return "--clear-journal takes one PATH and wipes nothing: no FILE, no -r";
        }
        return std::string();
    }
    if (options.freeSpaceGiven && !options.files.empty()) {
        return "--free-space takes a directory, and no FILE ('" + QuoteName(options.files[0]) +
               "')";
    }
    if (!options.help && !options.version && options.files.empty() && !options.freeSpaceGiven) {
        return "no file named";
    }
    if (options.receiptNames && !options.receiptGiven) {
        return "--receipt-names needs --receipt FILE";
    }
    return std::string();
}

std::string VersionNumber() { return TIRVANE_VERSION; }

// The literals are joined at compile time, so the build must define TIRVANE_VERSION as a quoted
// string.
std::string VersionText() { return "tirvane-wipe (Tirvane) " TIRVANE_VERSION "\n"; }

std::string HelpText() {
    return "Usage: tirvane-wipe [options] FILE...\n"
           "       tirvane-wipe -r [options] DIRECTORY...\n"
           "       tirvane-wipe --free-space DIRECTORY [-q]\n"
           "       tirvane-wipe [-q] --clear-journal PATH\n"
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
           "  -r, --recursive      wipe every file under each named DIRECTORY, remove\n"
           "                       the links found there (never what they point to)\n"
           "                       and each directory once it is empty; stay on the\n"
           "                       directory's file system\n"
           "  --verify             read each overwrite back from the disk before the\n"
           "                       file is removed, and compare the blocks the file\n"
           "                       has with those it had: one line per file says\n"
           "                       whether the overwrite reached them\n"
           "  --receipt FILE       write a receipt of the run to FILE: one JSON object\n"
           "                       per line for each file (the SHA-256 of its name,\n"
           "                       level, size, outcome, ...), then a summary; FILE\n"
           "                       is replaced as a whole at the end of the run\n"
           "  --receipt-names      put each file's name in the receipt too\n"
           "  --free-space DIRECTORY\n"
           "                       wipe the free space of the file system that holds\n"
           "                       DIRECTORY: fill it with Secret's text pattern, as\n"
           "                       files in a new directory there, bring the fill to\n"
           "                       the disk and remove it; no FILE is named with it\n"
           "  --clear-journal PATH checkpoint the journal of the ext4 file system that\n"
           "                       holds PATH and zero-fill it, so that it keeps no\n"
           "                       old names; wipes nothing (root only: CAP_SYS_ADMIN)\n"
           "  -q, --quiet          no notices (Confidential does not overwrite; the\n"
           "                       file system or the drive may keep the old blocks or\n"
           "                       names)\n"
           "                       and no progress line\n"
           "  -h, --help           this text\n"
           "  --version            the version\n"
           "  --                   every argument after it is a file\n"
           "Short options can be bundled (-qr); a long option can be shortened to\n"
           "any beginning that names it alone (--lev secret).\n"
           "\n"
           "FILE is a path on this machine, relative ones taken from the current\n"
           "directory. The wipe sees it as a DOS path: drive C: is the root\n"
           "directory /, so /home/ann/letter.txt is C:\\home\\ann\\letter.txt. A path\n"
           "longer than a DOS path (109 characters) is reached on a drive that stands\n"
           "for its directory, as MS-DOS's SUBST made one (D:\\letter.txt), so files\n"
           "at any depth are wiped. Only a name that no DOS path can hold (longer\n"
           "than 106 characters, or holding a backslash or a colon) is reported and\n"
           "left untouched. Each file that is left gets one line on standard error\n"
           "that names it as it was given, and the cause, such as\n"
           "  tirvane-wipe: a.txt: not deleted: read-only\n"
           "Names with control characters are shown quoted, as $'...'.\n"
           "\n"
           "On a terminal, a file that takes longer than a second shows a progress\n"
           "line on standard error. Before it overwrites, the program tells once per\n"
           "file system when the old blocks may stay on the disk: copy-on-write or\n"
           "log-structured file systems (btrfs, ZFS, bcachefs, F2FS, NILFS),\n"
           "network, FUSE and overlay file systems, blocks shared with another\n"
           "file (reflinked copies), and solid-state (non-rotational) drives.\n"
           "\n"
           "With --free-space, the fill goes as far as the file system lets this\n"
           "user write (the blocks it keeps for the superuser stay out of reach of\n"
           "other users: the program says how much). A fill that a killed run left\n"
           "(a directory tirvane-wipe-free-space-fill.PID) in DIRECTORY or at the\n"
           "root of its file system is removed first; a signal stops the fill, which\n"
           "is removed all the same.\n"
           "\n"
           "At TopSecret and after --free-space, once the last name or the fill is\n"
           "gone, a run as root clears the journal of each ext4 file system it\n"
           "worked on, as --clear-journal does; otherwise it tells once per file\n"
           "system that a journal (ext4, XFS, JFS, ReiserFS) may keep the old names\n"
           "until it wraps round.\n"
           "\n"
           "Exit status: 0 when every file is gone (with --free-space: the free\n"
           "space filled and the fill removed), 1 when anything is left (or the\n"
           "free space was not all filled, or the fill not removed, or the receipt\n"
           "could not be written), 2 for bad usage, settings that cannot be read\n"
           "and no --level, or a receipt that has no place (then nothing is\n"
           "touched), 3 when --clear-journal is refused (not root, not ext4, or a\n"
           "kernel without the call), 129, 130 or 143 when SIGHUP, SIGINT (Ctrl-C)\n"
           "or SIGTERM ended the run (the file under way is kept; the free-space\n"
           "fill is removed).\n"
           "\n"
           "Overwriting in place cannot reach copies that the file system, its\n"
           "snapshots, backups or an SSD keep elsewhere; see the README and\n"
           "tirvane-wipe(1).\n";
}

}  // namespace companion
