#include "companion/freespace.h"

#include <string>
#include <vector>

#include "companion/journal.h"
#include "companion/progress.h"
#include "companion/quote.h"
#include "companion/receipt.h"
#include "companion/run.h"
#include "companion/sha256.h"
#include "filework/filework.h"
#include "host/console.h"
#include "host/drives.h"
#include "host/freespace.h"
#include "host/journal.h"

namespace companion {

namespace {

// The pattern handed to the fill: blocks of the overwrite, repeated by the
// fill end to end.
constexpr host::DWORD kPatternBlocks = 128;

void Tell(const std::string& text) {
    if (!text.empty()) {
        host::WriteStderr(text);
    }
}

// "12.0 MiB (12582912 bytes)".
std::string Amount(long long bytes) {
    return ProgressLine::Bytes(static_cast<double>(bytes)) + " (" + std::to_string(bytes) +
           " bytes)";
}

// Once the fill is gone: the journal of its file system is cleared when the
// run may (its copies of the fill's names, and of whatever else was there),
// or a note says what may keep old names, as after TopSecret. False when a
// clearing failed. The receipt learns whether it was cleared; `fileSystem`
// names the file system (0 when it could not be reached).
bool ClearJournalAfterFreeSpace(const std::string& directory, bool quiet, Receipt* receipt,
                                unsigned long long& fileSystem) {
    fileSystem = 0;
    std::string absolute;
    std::string why;
    char dos[host::kMaxDosPath + 1];
    if (!host::AbsoluteFromWorkingDirectory(directory, absolute, why) ||
        !host::DosPathWithSubst(absolute, dos, sizeof dos)) {
        return true;  // nothing to clear that can be reached
    }
    host::Journals journals;
    fileSystem = journals.TouchPlace(dos);
    if (fileSystem == 0) {
        return true;
    }
    const std::vector<host::JournalResult> results = journals.ClearAll();
    if (receipt != nullptr) {
        for (const host::JournalResult& result : results) {
            receipt->SetJournalCleared(result.fileSystem,
                                       result.outcome == host::JournalOutcome::Cleared);
        }
    }
    return TellJournals(results, quiet);
}

class FillTeller : public host::FillReporter {
public:
    FillTeller(const std::string& shown, bool quiet)
        : shown_(shown), quiet_(quiet), showProgress_(!quiet && host::StderrIsTerminal()) {}

    void Leftover(const host::LeftoverFill& leftover) override {
        if (leftover.removed) {
            if (!quiet_) {
                Tell("tirvane-wipe: " + QuoteName(leftover.path) +
                     ": the fill of an earlier run that did not end, removed\n");
            }
        } else {
            Tell("tirvane-wipe: " + QuoteName(leftover.path) +
                 ": the fill of an earlier run that did not end, left: " + leftover.cause + "\n");
        }
    }

    void Started(const std::string& fillDirectory, long long freeBytes) override {
        free_ = freeBytes;
        // A second signal ends the run at once, before the fill is removed.
        host::SetLastWords("tirvane-wipe: " + QuoteName(shown_) +
                           ": ended during the fill of the free space; remove " +
                           QuoteName(fillDirectory) +
                           ", or run --free-space there again, which removes it\n");
        progress_.Start("free space of " + QuoteName(shown_), ProgressLine::Clock::now());
    }

    void Wrote(long long written) override {
        if (!showProgress_) {
            return;
        }
        const auto now = ProgressLine::Clock::now();
        if (progress_.Due(now)) {
            Tell(progress_.Show(now, written, free_, host::StderrColumns(), true));
        }
    }

    void Flushing() override {
        Tell(progress_.Finish());
        if (showProgress_) {
            flushLine_ = true;
            Tell("free space of " + QuoteName(shown_) + ": bringing the fill to the disk");
        }
    }

    // Clears what is on the terminal's last line.
    void Done() {
        Tell(progress_.Finish());
        if (flushLine_) {
            Tell("\r\033[K");
            flushLine_ = false;
        }
        host::SetLastWords(std::string());
    }

private:
    const std::string shown_;
    const bool quiet_;
    const bool showProgress_;
    long long free_ = 0;
    bool flushLine_ = false;
    ProgressLine progress_{std::chrono::milliseconds(0)};
};

// The receipt's record of a fill: the directory as given (its SHA-256, the
// name itself only when asked), the bytes written, whether the fill was
// removed, the bytes it could not reach, how it ended and why.
void Record(Receipt* receipt, const Options& options, const host::FreeSpaceOutcome& out,
            const char* outcome, const std::string& cause, unsigned long long fileSystem = 0) {
    if (receipt == nullptr) {
        return;
    }
    JsonObject fields;
    fields.Text("name_sha256", Sha256Hex(options.freeSpace));
    if (options.receiptNames) {
        fields.Text("name", options.freeSpace);
    }
    fields.Number("bytes", out.written);
    fields.Bool("flushed", out.flushed);
    fields.Bool("removed", out.removed);
    fields.Number("unreached", out.reservedUnreached > 0 ? out.reservedUnreached : out.leftFree);
    fields.Null("journal_cleared");
    receipt->Add("free_space", fields, outcome,
                 cause.empty() ? std::nullopt : std::optional<std::string>(cause), fileSystem);
}

}  // namespace

int WipeFreeSpace(const Options& options, Receipt* receipt) {
    const std::string& directory = options.freeSpace;
    const std::string shown = QuoteName(directory);
    std::vector<char> blocks(static_cast<std::size_t>(kPatternBlocks) * 512);
    FillWithOverwrite(blocks.data(), kPatternBlocks);
    FillTeller teller(directory, options.quiet);
    const host::FreeSpaceOutcome out =
        host::FillFreeSpace(directory, std::string(blocks.begin(), blocks.end()), teller);
    teller.Done();

    const std::string head = "tirvane-wipe: " + shown + ": ";
    if (out.end == host::FillEnd::Refused) {
        Tell(head + "free space not wiped: " + out.cause + "\n");
        Record(receipt, options, out, "refused", out.cause);
        return 1;
    }
    const std::string removal =
        out.removed ? std::string("; the fill was removed")
                    : "; the fill could not be removed (" + out.removalCause + "): remove " +
                          QuoteName(out.fillDirectory) + ", or run --free-space there again";
    const int signal = host::Interruption();
    if (out.end == host::FillEnd::Interrupted) {
        Tell(head + "interrupted by " + SignalName(signal) + " after " + Amount(out.written) +
             " of the fill; the free space was not all filled" + removal + "\n");
        Record(receipt, options, out, "interrupted", SignalName(signal));
        return 128 + signal;
    }
    if (out.end == host::FillEnd::Failed) {
        Tell(head + "free space not wiped: " + out.cause + ", after " + Amount(out.written) +
             " of the fill" + removal + "\n");
        Record(receipt, options, out, "failed", out.cause);
        return 1;
    }
    if (out.end == host::FillEnd::Quota) {
        Tell(head + "the fill stopped at this user's disk quota, after " + Amount(out.written) +
             ": the free space beyond it was not reached" + removal + "\n");
        Record(receipt, options, out, "quota", out.removed ? "" : out.removalCause);
        return 1;
    }
    if (!out.removed) {
        Tell(head + "free space filled with " + Amount(out.written) + " and brought to the disk" +
             removal + "\n");
        Record(receipt, options, out, "not_removed", out.removalCause);
        return 1;
    }
    if (!options.quiet && out.reservedUnreached > 0) {
        Tell("tirvane-wipe: note: " + shown + ": the file system keeps " +
             Amount(out.reservedUnreached) +
             " for the superuser and for its own use, out of this user's reach: what deleted "
             "files left there stays (as root the fill reaches most of it)\n");
    } else if (!options.quiet && out.leftFree > 0) {
        Tell("tirvane-wipe: note: " + shown + ": " + Amount(out.leftFree) +
             " stay free that the file system gives to no file (it keeps them for its own "
             "use): what deleted files left there stays\n");
    }
    unsigned long long fileSystem = 0;
    const bool journal = ClearJournalAfterFreeSpace(directory, options.quiet, receipt, fileSystem);
    Record(receipt, options, out, "wiped", "", fileSystem);
    if (!options.quiet) {
        Tell(head + "free space wiped: " + Amount(out.written) +
             " of the pattern written, brought to the disk and removed\n");
    }
    if (signal != 0) {
        Tell(head + "interrupted by " + SignalName(signal) +
             " during the flush, which was finished: the free space is wiped\n");
        return 128 + signal;
    }
    return journal ? 0 : 1;
}

}  // namespace companion
