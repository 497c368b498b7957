#include "companion/journal.h"

#include "companion/quote.h"
#include "host/console.h"
#include "host/drives.h"
#include "host/kernel.h"

namespace companion {

namespace {

void Tell(const std::string& text) { host::WriteStderr(text); }

// The path as a shell reads it back, for a command to copy.
std::string ShellWord(const std::string& path) {
    std::string quoted = QuoteName(path);
    if (quoted != path) {
        return quoted;  // $'...'
    }
    if (!path.empty() &&
        path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                               "/._-+,:@%=") == std::string::npos) {
        return path;
    }
    std::string word = "'";
    for (const char c : path) {
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return word + "'";
}

// "the ext4 file system on /mnt"
std::string FileSystem(const host::JournalResult& result) {
    if (result.typeName.empty()) {
        return "a file system";
    }
    return "the " + QuoteName(result.typeName) + " file system" +
           (result.mountPoint.empty() ? "" : " on " + QuoteName(result.mountPoint));
}

const char kMayKeep[] =
    " may keep the old names of the files wiped at TopSecret until it wraps round";

}  // namespace

int ClearJournalCommand(const std::string& shown, const std::string& hostPath, bool quiet,
                        host::JournalResult* out) {
    const std::string head = "tirvane-wipe: " + QuoteName(shown) + ": journal not cleared: ";
    char dos[host::kMaxDosPath + 1];
    host::JournalResult result;
    if (!host::DosPathWithSubst(hostPath, dos, sizeof dos)) {
        const std::string missing = host::WhyNoEntry(hostPath);
        result.cause = missing.empty() ? std::string(host::DosErrorText()) : missing;
    } else {
        result = host::ClearJournal(dos);
    }
    if (out != nullptr) {
        *out = result;
    }
    using Outcome = host::JournalOutcome;
    switch (result.outcome) {
        case Outcome::Cleared:
            if (!quiet) {
                Tell("tirvane-wipe: the journal of " + FileSystem(result) +
                     " was checkpointed and zero-filled\n");
            }
            return 0;
        case Outcome::NoJournal:
            if (!quiet) {
                Tell("tirvane-wipe: " + FileSystem(result) + " has no journal: nothing to clear\n");
            }
            return 0;
        case Outcome::NotPrivileged:
            Tell(head + "clearing the journal of " + FileSystem(result) +
                 " needs root (CAP_SYS_ADMIN)\n");
            return 3;
        case Outcome::NotSupported:
            Tell(head + "this kernel cannot clear the journal of " + FileSystem(result) +
                 " (Linux 5.14 or later can)\n");
            return 3;
        case Outcome::OtherType:
            Tell(head + "it lies on " + QuoteName(result.typeName) +
                 ", not ext4: only an ext4 journal can be cleared" +
                 (result.names == host::NamesKept::Journal
                      ? " (this journal" + std::string(kMayKeep) + ")"
                      : "") +
                 "\n");
            return 3;
        case Outcome::Ready:
        case Outcome::Failed:
            break;
    }
    Tell(head + (result.cause.empty() ? "cause unknown" : result.cause) + "\n");
    return 1;
}

bool TellJournals(const std::vector<host::JournalResult>& results, bool quiet) {
    bool allWell = true;
    for (const host::JournalResult& result : results) {
        const std::string journal = "the journal of " + FileSystem(result);
        const std::string command =
            "'tirvane-wipe --clear-journal " + ShellWord(result.mountPoint) + "'";
        std::string note;
        using Outcome = host::JournalOutcome;
        switch (result.outcome) {
            case Outcome::Cleared:
            case Outcome::NoJournal:
                break;
            case Outcome::Ready:
                note = journal + " was not cleared, the run being interrupted: it" + kMayKeep +
                       "; " + command + " run as root clears it";
                break;
            case Outcome::NotPrivileged:
                note = journal + kMayKeep + "; " + command + " run as root clears it";
                break;
            case Outcome::NotSupported:
                note =
                    journal + kMayKeep + "; this kernel cannot clear it (Linux 5.14 or later can)";
                break;
            case Outcome::OtherType:
                // Copy-on-write and log-structured file systems were told
                // of before the overwrite: their old blocks stay.
                if (result.names == host::NamesKept::Journal) {
                    note = journal + kMayKeep + "; no command clears it";
                }
                break;
            case Outcome::Failed:
                Tell("tirvane-wipe: " + journal + " could not be cleared: " +
                     (result.cause.empty() ? "cause unknown" : result.cause) + "; it" + kMayKeep +
                     "\n");
                allWell = false;
                break;
        }
        if (!note.empty() && !quiet) {
            Tell("tirvane-wipe: note: " + note + "\n");
        }
    }
    return allWell;
}

}  // namespace companion
