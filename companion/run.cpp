#include "companion/run.h"

#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "companion/freespace.h"
#include "companion/journal.h"
#include "companion/options.h"
#include "companion/progress.h"
#include "companion/quote.h"
#include "companion/receipt.h"
#include "companion/sha256.h"
#include "companion/traces.h"
#include "filework/filework.h"
#include "host/console.h"
#include "host/drives.h"
#include "host/journal.h"
#include "host/kernel.h"
#include "host/reach.h"
#include "host/traces.h"
#include "host/walk.h"
#include "host/writebehind.h"
#include "tirvane/tirvane.h"

namespace companion {

namespace {

std::chrono::milliseconds g_progressDelay = std::chrono::seconds(1);

// The directory part of a DOS path, with its last backslash.
std::string DosDirectory(const std::string& dosPath) {
    const auto slash = dosPath.find_last_of('\\');
    return slash == std::string::npos ? std::string() : dosPath.substr(0, slash + 1);
}

// The directory part of a path as the user gave it, with its last slash.
std::string GivenDirectory(const std::string& given) {
    const auto slash = given.find_last_of('/');
    return slash == std::string::npos ? std::string() : given.substr(0, slash + 1);
}

// A security level as the receipt names it.
const char* LevelName(short level) {
    return level == TopSecret ? "topsecret" : level == Secret ? "secret" : "confidential";
}

// How --clear-journal ended, as the receipt names it.
const char* JournalOutcomeName(host::JournalOutcome outcome) {
    switch (outcome) {
        case host::JournalOutcome::Cleared:
            return "cleared";
        case host::JournalOutcome::NoJournal:
            return "no_journal";
        case host::JournalOutcome::NotPrivileged:
        case host::JournalOutcome::NotSupported:
        case host::JournalOutcome::OtherType:
            return "refused";
        case host::JournalOutcome::Ready:
        case host::JournalOutcome::Failed:
            break;
    }
    return "failed";
}

// The receipt's record of --clear-journal: PATH as given (its SHA-256, the
// name itself only when asked), the type of its file system and whether its
// journal was cleared.
JsonObject JournalFields(const Options& options, const host::JournalResult& result) {
    JsonObject fields;
    fields.Text("name_sha256", Sha256Hex(options.clearJournal));
    if (options.receiptNames) {
        fields.Text("name", options.clearJournal);
    }
    if (result.typeName.empty()) {
        fields.Null("filesystem");
    } else {
        fields.Text("filesystem", result.typeName);
    }
    fields.Bool("journal_cleared", result.outcome == host::JournalOutcome::Cleared);
    return fields;
}

// Writes the receipt with its summary (the tool, the level, the signal that
// ended the run if any); says so on standard error when it cannot.
bool WriteReceipt(const Receipt& receipt, short level) {
    JsonObject summary;
    summary.Text("tool", "tirvane-wipe").Text("version", VersionNumber());
    summary.Text("level", LevelName(level));
    if (const int signal = host::Interruption()) {
        summary.Text("interrupted", SignalName(signal));
    } else {
        summary.Null("interrupted");
    }
    std::string why;
    if (!receipt.Write(summary, why)) {
        host::WriteStderr("tirvane-wipe: --receipt " + QuoteName(receipt.path()) + ": " + why +
                          "; no receipt was written\n");
        return false;
    }
    return true;
}

class Wiper : public host::TreeVisitor, private WipeReporter {
public:
    Wiper(const Options& options, const Settings& settings, const char* drives, Receipt* receipt)
        : options_(options),
          settings_(settings),
          drives_(drives),
          receipt_(receipt),
          showProgress_(!options.quiet && host::StderrIsTerminal()),
          batch_(options.verify) {}

    bool anyLeft = false;

    // The file systems that TopSecret renamed files on, whose journals may
    // keep the old names.
    host::Journals& journals() { return journals_; }

    // A file named on the command line.
    void WipeNamed(const std::string& file) {
        if (file.empty()) {
            const std::string cause = host::WhyNoEntry(file);
            Report("''", "not deleted: " + cause);
            Refused(file, "not deleted: " + cause);
            anyLeft = true;
            return;
        }
        std::string hostPath;
        std::string why;
        const bool absolute = host::AbsoluteFromWorkingDirectory(file, hostPath, why);
        char dos[host::kMaxDosPath + 1];
        // A path too long for DOS is reached on a drive substituted for its
        // directory ("D:\NAME").
        if (!absolute || !host::DosPathWithSubst(hostPath, dos, sizeof dos)) {
            const std::string cause = !absolute ? why : host::DosErrorText();
            const std::string missing = !absolute ? std::string() : host::WhyNoEntry(hostPath);
            const std::string told =
                missing.empty() ? "cannot be named as a DOS path: " + cause + "; left untouched"
                                : "not deleted: " + missing;
            Report(file, told);
            Refused(file, told);
            anyLeft = true;
            return;
        }
        if (!Wipe(file, dos)) {
            anyLeft = true;
        }
    }

    // A directory named on the command line, with -r.
    void WipeDirectory(const std::string& file) {
        // As rm has it: the root, "." and ".." are never walked.
        if (const char* refusal = host::TreeRefusal(file)) {
            Left(file, refusal);
            return;
        }
        std::string hostPath;
        std::string why;
        if (!host::AbsoluteFromWorkingDirectory(file, hostPath, why)) {
            Left(file, why);
            return;
        }
        // What the walk finds is named by the directory as given and the
        // path below it.
        walkTop_ = hostPath;
        while (walkTop_.size() > 1 && walkTop_.back() == '/') {
            walkTop_.pop_back();
        }
        walkGiven_ = file;
        while (!walkGiven_.empty() && walkGiven_.back() == '/') {
            walkGiven_.pop_back();
        }
        if (!host::WipeTree(hostPath, *this)) {
            anyLeft = true;
        }
        walkTop_.clear();
        TellBehind();
    }

    bool WipeFound(const std::string& hostPath, const std::string& dosPath) override {
        return Wipe(AsGiven(hostPath), dosPath);
    }

    void Left(const std::string& hostPath, const std::string& cause) override {
        TellBehind();
        const std::string shown = AsGiven(hostPath);
        Report(shown, cause);
        if (receipt_ != nullptr) {
            JsonObject fields;
            fields.Text("name_sha256", Sha256Hex(shown));
            if (options_.receiptNames) {
                fields.Text("name", shown);
            }
            receipt_->Add("entry", fields, "left", cause);
        }
        anyLeft = true;
    }

    // Before the walk removes a directory: the names in it that wait go.
    void Settle() override { Finish(); }

    // Brings every overwrite that waits to the disk, removes the names that
    // wait for them, and tells how each ended.
    void Finish() {
        batch_.Flush();
        TellBehind();
    }

    // Tells what the batch found since the last time: files kept or not
    // removed after all, and what verification found.
    void TellBehind() {
        std::vector<host::BehindReport> reports = batch_.TakeReports();
        if (reports.empty() && batch_.Flushes() == flushesSeen_) {
            // Nothing has ended since: the files handed over since only
            // join those that wait.
            const std::size_t count = batch_.WaitingCount();
            for (std::size_t i = wordsFor_; i < count; ++i) {
                lastWords_ += LastWords(batch_.WaitingAt(i));
            }
            if (count != wordsFor_) {
                wordsFor_ = count;
                host::SetLastWords(lastWords_);
            }
            if (traced_.size() >= kTracedTogether) {
                ForgetTraces();
            }
            return;
        }
        flushesSeen_ = batch_.Flushes();
        std::set<int> left;  // the files the batch kept after all
        for (const host::BehindReport& report : reports) {
            auto it = waiting_.find(report.tag);
            if (it == waiting_.end()) {
                continue;
            }
            using Kind = host::BehindReport::Kind;
            if (report.kind == Kind::Kept || report.kind == Kind::WrittenTo ||
                report.kind == Kind::NotRemoved) {
                left.insert(report.tag);
            }
            const std::string& shown = it->second.shown;
            const std::string movedTo = MovedTo(shown, it->second.dosPath, report.dosPath);
            const char* removed = "; removed, its overwrite being on the disk";
            const std::size_t record = it->second.record;
            switch (report.kind) {
                case Kind::Kept:
                    Report(shown, "overwrite failed: " + report.cause + KeptAs(movedTo));
                    Ended(record, "kept", "overwrite failed: " + report.cause, false);
                    anyLeft = true;
                    break;
                case Kind::WrittenTo:
                    Report(shown, "written to during the wipe" + KeptAs(movedTo));
                    Ended(record, "kept", "written to during the wipe", false);
                    anyLeft = true;
                    break;
                case Kind::NotRemoved:
                    Report(shown, "overwritten, but not deleted: " + report.cause + NowAt(movedTo));
                    Ended(record, "not_removed", report.cause, true);
                    anyLeft = true;
                    break;
                case Kind::Verified:
                    if (!options_.quiet) {
                        Report(shown,
                               it->second.flash
                                   ? "verified: in place, as the drive shows it"
                                   : "verified: the overwrite is on the blocks that held it");
                    }
                    Verdict(record, "verified", std::nullopt);
                    break;
                case Kind::Unverifiable:
                    if (!options_.quiet) {
                        Report(shown,
                               "not verified: the file system cannot say where its blocks lie, "
                               "or read them past its cache");
                    }
                    Verdict(record, "unverifiable", std::nullopt);
                    break;
                case Kind::Moved: {
                    const std::string why =
                        std::string("verification failed: its blocks moved or are ") +
                        "shared (copy-on-write, a reflinked copy), so the old ones "
                        "may still hold its contents";
                    Report(shown, why + removed);
                    Verdict(record, "moved", why);
                    anyLeft = true;
                    break;
                }
                case Kind::Differs: {
                    const std::string why =
                        std::string("verification failed: what the disk gives back is not ") +
                        "what was written";
                    Report(shown, why + removed);
                    Verdict(record, "differs", why);
                    anyLeft = true;
                    break;
                }
            }
        }
        // The files no longer waiting are told for good; those gone take
        // their desktop traces with them, many together.
        const std::vector<host::WaitingFile> still = batch_.Waiting();
        std::set<int> tags;
        for (const host::WaitingFile& file : still) {
            tags.insert(file.tag);
        }
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            if (tags.count(it->first) != 0) {
                ++it;
                continue;
            }
            if (left.count(it->first) == 0 && !it->second.hostPath.empty()) {
                traced_.push_back(Traced{it->second.shown, it->second.hostPath});
            }
            it = waiting_.erase(it);
        }
        if (traced_.size() >= kTracedTogether) {
            ForgetTraces();
        }
        PrepareLastWords(still);
    }

    // What a second signal, which ends the run at once, leaves to say: the
    // files that wait for their overwrites to reach the disk, and the names
    // they are under.
    void PrepareLastWords(const std::vector<host::WaitingFile>& still) {
        lastWords_.clear();
        for (const host::WaitingFile& file : still) {
            lastWords_ += LastWords(file);
        }
        wordsFor_ = still.size();
        host::SetLastWords(lastWords_);
    }
    // The line of the last words for a file that waits.
    std::string LastWords(const host::WaitingFile& file) const {
        auto it = waiting_.find(file.tag);
        if (it == waiting_.end()) {
            return std::string();
        }
        const std::string& shown = it->second.shown;
        return "tirvane-wipe: " + QuoteName(shown) +
               ": ended before its removal; its overwrite may not be on the disk" +
               KeptAs(MovedTo(shown, it->second.dosPath, file.dosPath)) + "\n";
    }

    // Writes a line (or the progress line's text) to standard error in one
    // piece, so that it cannot mix with another program's.
    static void Tell(const std::string& text) {
        if (!text.empty()) {
            host::WriteStderr(text);
        }
    }

    static void Report(const std::string& name, const std::string& text) {
        Tell("tirvane-wipe: " + QuoteName(name) + ": " + text + "\n");
    }

    // Forgets the desktop traces of the files gone since the last time,
    // together (at the end of the run, and whenever many wait), and tells
    // what went of each, and (once per run each) what was left of them.
    void ForgetTraces() {
        if (traced_.empty()) {
            return;
        }
        std::vector<std::string> paths;
        for (const Traced& file : traced_) {
            paths.push_back(file.hostPath);
        }
        const std::vector<host::DesktopTraces> done =
            host::ForgetHostFilesTraces(paths, Overwrites());
        for (std::size_t i = 0; i < done.size() && !options_.quiet; ++i) {
            const std::string gone = TracesGone(done[i]);
            if (!gone.empty()) {
                Report(traced_[i].shown, gone);
            }
            for (const host::TraceNote& note : done[i].notes) {
                if (toldTraceNotes_.insert(note.file + '\n' + note.words).second) {
                    Tell("tirvane-wipe: note: " + QuoteName(note.file) + ": " + note.words + "\n");
                }
            }
        }
        traced_.clear();
    }

private:
    // A host path that the walk found, as the user named it.
    std::string AsGiven(const std::string& hostPath) const {
        if (!walkTop_.empty() && hostPath.compare(0, walkTop_.size(), walkTop_) == 0 &&
            (hostPath.size() == walkTop_.size() || hostPath[walkTop_.size()] == '/')) {
            return walkGiven_ + hostPath.substr(walkTop_.size());
        }
        return hostPath;
    }

    // Where a file known as `shown`, wiped at `dosPath`, now stands when the
    // wipe left it under another name `now` (TopSecret renames it first) in
    // its directory: "" when it did not.
    static std::string MovedTo(const std::string& shown, const std::string& dosPath,
                               const std::string& now) {
        if (now.empty() || now == dosPath || DosDirectory(now) != DosDirectory(dosPath)) {
            return std::string();
        }
        return GivenDirectory(shown) + now.substr(DosDirectory(dosPath).size());
    }
    // The end of a line about a file kept, or left, under the name `movedTo`
    // ("" when it kept its own).
    static std::string KeptAs(const std::string& movedTo) {
        return "; the file is kept" + (movedTo.empty() ? "" : " as " + QuoteName(movedTo));
    }
    static std::string NowAt(const std::string& movedTo) {
        return movedTo.empty() ? "" : "; it is now " + QuoteName(movedTo);
    }
    bool Overwrites() const {
        return settings_.SecurityLevel == Secret || settings_.SecurityLevel == TopSecret;
    }

    // Wipes the file that `dosPath` reaches, known to the user as `shown`.
    // Returns whether it is gone.
    bool Wipe(const std::string& shown, const std::string& dosPath) {
        if (dosPath.size() >= static_cast<std::size_t>(kPathSize)) {
            Report(shown, "cannot be named as a DOS path; left untouched");
            Refused(shown, "cannot be named as a DOS path; left untouched");
            return false;
        }
        const bool noting = Overwrites() && !options_.quiet;
        FileFacts facts{shown, options_.receiptNames, LevelName(), false, {}};
        if (noting || receipt_ != nullptr) {
            facts.examined = host::ExamineOverwriteReach(dosPath.c_str(), facts.reach);
        }
        if (noting && facts.examined) {
            NoteReach(shown, facts.reach);
        }
        // TopSecret's renames stay in the journal of the file system: it is
        // noted as the overwrite begins (from its handle, without a look
        // once known), or after the wipe when it got no further.
        touching_ = settings_.SecurityLevel == TopSecret ? dosPath.c_str() : nullptr;

        progress_.Start(QuoteName(shown), ProgressLine::Clock::now());
        total_ = -1;
        written_ = 0;
        // The wipe tells nothing as it goes but its progress: each file
        // left gets a line of our own, from how the wipe ended, now or when
        // the batch has brought its overwrite to the disk.
        const int tag = nextTag_++;
        const WipeResult result =
            WipeFile(WipeRequest{dosPath.c_str(), settings_.SecurityLevel, settings_.By512ByteSize,
                                 drives_, &batch_, tag},
                     *this);
        if (touching_ != nullptr) {
            journals_.Touch(touching_);
            touching_ = nullptr;
        }
        Tell(progress_.Finish());
        // A file reached a second time in this run is told, and recorded,
        // once, where it was first reached.
        const bool again = result.outcome == WipeNotOpened &&
                           result.error == host::ERROR_SHARING_VIOLATION &&
                           batch_.Holds(dosPath.c_str());
        std::size_t record = kNoRecord;
        if (receipt_ != nullptr && !again) {
            record = receipt_->Add("file", FileFields(facts), "removed", std::nullopt,
                                   facts.reach.fileSystem);
            receipt_->At(record).fields.Bool(
                "overwritten",
                Overwrites() && (result.outcome == WipeGone || result.outcome == WipePending));
        }
        // Its host path, for its desktop traces, is noted now: the drive
        // that reaches it may be lent to another directory by the time its
        // name has gone.
        std::string hostPath;
        if ((result.outcome == WipePending || result.outcome == WipeGone) &&
            !host::HostPathFromDos(dosPath.c_str(), hostPath)) {
            hostPath.clear();
        }
        if (result.outcome == WipePending) {
            waiting_[tag] =
                Waiting{shown, dosPath, record,
                        facts.examined && facts.reach.rotational == host::Rotational::No, hostPath};
        } else if (result.outcome == WipeGone && !hostPath.empty()) {
            traced_.push_back(Traced{shown, hostPath});
        }
        TellBehind();
        if (Overwrites() && !options_.quiet) {
            NoteUnguarded(shown);
        }

        // Where the file now stands, when the wipe left it under another
        // name (TopSecret renames it first).
        const std::string movedTo = MovedTo(shown, dosPath, result.path);
        const std::string kept = KeptAs(movedTo);
        if (result.outcome != WipeGone && result.outcome != WipePending &&
            host::Interruption() != 0) {
            bool whole = false;
            const std::string told = Interrupted(result, whole);
            Report(shown, told + kept);
            Ended(record, "kept", told, whole);
            return false;
        }
        const std::string cause = result.cause[0] != '\0' ? result.cause : "cause unknown";
        const bool sharing = result.error == host::ERROR_SHARING_VIOLATION;
        switch (result.outcome) {
            case WipeGone:
            case WipePending:
                return true;
            case WipeNotOpened:
                // Reached a second time in this run (named twice, or named
                // and walked): told once, where it was first reached.
                if (again) {
                    return true;
                }
                Report(shown, "not deleted: " + cause);
                Ended(record, "refused", "not deleted: " + cause, false);
                return false;
            case WipeNoMemory:
                Report(shown, "not deleted: out of memory");
                Ended(record, "refused", "not deleted: out of memory", false);
                return false;
            case WipeNotOverwritten:
                // The overwrite went to the disk whole, but another process
                // opened the file meanwhile and may have seen or changed it.
                if (result.failedStep == WipeStep::Close && sharing) {
                    Report(shown, "overwritten, but another process opened it meanwhile" + kept);
                    Ended(record, "kept", "overwritten, but another process opened it meanwhile",
                          true);
                } else {
                    Report(shown, "overwrite failed: " + cause + kept);
                    Ended(record, "kept", "overwrite failed: " + cause, false);
                }
                return false;
            default:
                Report(shown, "overwritten, but not deleted: " + cause + NowAt(movedTo));
                Ended(record, "not_removed", cause, Overwrites());
                return false;
        }
    }

    // How far a wipe that a signal interrupted got with the file it kept.
    std::string Interrupted(const WipeResult& result, bool& whole) const {
        whole = false;
        const std::string by =
            std::string("interrupted (") + SignalName(host::Interruption()) + ")";
        if (!Overwrites()) {
            return by + " before it was deleted";
        }
        if (written_ == 0) {
            return by + " before its overwrite";
        }
        host::OverwriteReach reach;
        const long long size =
            host::ExamineOverwriteReach(result.path, reach) ? reach.size : written_;
        if (written_ >= size) {
            whole = true;
            return by + " once overwritten whole, before it was deleted";
        }
        return by + ": overwritten " + std::to_string(written_) + " of " + std::to_string(size) +
               " bytes";
    }

    // Tells, once per file system, when the overwrite may not reach the
    // blocks that held the file.
    void NoteReach(const std::string& shown, const host::OverwriteReach& reach) {
        const char* why = nullptr;
        switch (reach.kind) {
            case host::ReachKind::InPlace:
                break;
            case host::ReachKind::CopyOnWrite:
                why = "a copy-on-write file system: the overwrite goes to new blocks";
                break;
            case host::ReachKind::LogStructured:
                why = "a log-structured file system: the overwrite goes to new blocks";
                break;
            case host::ReachKind::Network:
                why = "a network file system: the server decides where the overwrite goes";
                break;
            case host::ReachKind::Fuse:
                why =
                    "a FUSE file system: the program behind it decides where the "
                    "overwrite goes";
                break;
            case host::ReachKind::Overlay:
                why =
                    "an overlay file system: a file of a lower layer is copied up "
                    "before it is written, and the lower copy stays";
                break;
        }
        const std::string tail =
            "; the old blocks may stay on the disk (told once per file system)\n";
        if (why != nullptr && toldKind_.insert(reach.fileSystem).second) {
            Tell("tirvane-wipe: note: " + QuoteName(shown) + " lies on " + reach.typeName + ", " +
                 why + tail);
        }
        if (reach.shared && toldShared_.insert(reach.fileSystem).second) {
            Tell("tirvane-wipe: note: " + QuoteName(shown) +
                 " shares blocks with another file (a reflinked copy or a snapshot), which keeps "
                 "them" +
                 tail);
        }
        if (reach.rotational == host::Rotational::No &&
            toldFlash_.insert(reach.fileSystem).second) {
            Tell("tirvane-wipe: note: " + QuoteName(shown) +
                 " lies on a solid-state (non-rotational) drive: the drive writes the overwrite to "
                 "new flash pages, and the old ones may stay readable (told once per file "
                 "system)\n");
        }
    }

    const char* LevelName() const { return companion::LevelName(settings_.SecurityLevel); }

    static constexpr std::size_t kNoRecord = static_cast<std::size_t>(-1);

    // A file's record ends otherwise than removed: `outcome`, why, and
    // whether its overwrite was written whole.
    void Ended(std::size_t record, const char* outcome, const std::string& cause,
               bool overwritten) {
        if (receipt_ == nullptr || record == kNoRecord) {
            return;
        }
        Receipt::Record& entry = receipt_->At(record);
        entry.outcome = outcome;
        entry.cause = cause;
        entry.fields.Bool("overwritten", overwritten);
    }
    // What verification found of a file whose name is gone.
    void Verdict(std::size_t record, const char* verdict, const std::optional<std::string>& cause) {
        if (receipt_ == nullptr || record == kNoRecord) {
            return;
        }
        Receipt::Record& entry = receipt_->At(record);
        entry.fields.Text("verify", verdict);
        entry.cause = cause;
    }
    // A file named that the wipe never reached.
    void Refused(const std::string& shown, const std::string& cause) {
        if (receipt_ != nullptr) {
            FileFacts facts{shown, options_.receiptNames, LevelName(), false, {}};
            receipt_->Add("file", FileFields(facts), "refused", cause);
        }
    }

    // Tells, once per run, when a file was overwritten without a lease to
    // keep other processes off.
    void NoteUnguarded(const std::string& shown) {
        std::string why;
        if (toldUnguarded_ || !batch_.LastUnguarded(why)) {
            return;
        }
        toldUnguarded_ = true;
        Tell("tirvane-wipe: note: " + QuoteName(shown) + " was overwritten without a lease (" +
             why + "), so a process that had it open could still read or write it (told once)\n");
    }

    void Overwrote(host::HFILE file) override {
        if (touching_ != nullptr) {
            journals_.TouchFile(file, touching_);
            touching_ = nullptr;
        }
        // How far the overwrite has got: the position after the write
        // (within the host's window: no call to the system).
        const long long done = host::_llseek(file, 0, 1);
        if (done > written_) {
            written_ = done;
        }
        if (!showProgress_) {
            return;
        }
        const auto now = ProgressLine::Clock::now();
        if (!progress_.Due(now)) {
            return;
        }
        // The length is asked once per file: the asking takes the host's
        // window of the file to the disk, and the overwrite keeps the length
        // (any growth came before it).
        if (total_ < 0) {
            total_ = host::DosFileLength(file);
        }
        if (done < 0 || total_ < 0) {
            return;
        }
        Tell(progress_.Show(now, done, total_, host::StderrColumns()));
    }

    const Options& options_;
    const Settings& settings_;
    const char* drives_;
    Receipt* receipt_;  // null without --receipt
    const bool showProgress_;
    ProgressLine progress_{g_progressDelay};
    long long total_ = -1;   // the length of the file being wiped, once asked
    long long written_ = 0;  // how far its overwrite has got
    std::set<unsigned long long> toldKind_;
    std::set<unsigned long long> toldShared_;
    std::set<unsigned long long> toldFlash_;
    bool toldUnguarded_ = false;
    // The files gone whose desktop traces wait to be forgotten together.
    struct Traced {
        std::string shown;
        std::string hostPath;
    };
    static constexpr std::size_t kTracedTogether = 1024;
    std::vector<Traced> traced_;
    std::set<std::string> toldTraceNotes_;
    // The walk under way: the named directory as a host path, and as given.
    std::string walkTop_;
    std::string walkGiven_;
    // The files whose overwrites and names wait for the disk, by their tag.
    struct Waiting {
        std::string shown;
        std::string dosPath;
        std::size_t record;    // its record in the receipt, or kNoRecord
        bool flash;            // on a drive that does not turn
        std::string hostPath;  // the file's, for its desktop traces
    };
    std::map<int, Waiting> waiting_;
    int nextTag_ = 1;
    // The overwrites that wait for the disk, and the names that wait for
    // them.
    host::Batch batch_;
    host::Journals journals_;
    // The DOS path of the file being wiped at TopSecret, until its file
    // system is noted.
    const char* touching_ = nullptr;
    // What a second signal says (see PrepareLastWords), for how many of the
    // files that wait, as of how many flushes.
    std::string lastWords_;
    std::size_t wordsFor_ = 0;
    unsigned flushesSeen_ = 0;
};

}  // namespace

const char* SignalName(int signal) {
    switch (signal) {
        case 1:
            return "SIGHUP";
        case 2:
            return "SIGINT";
        case 15:
            return "SIGTERM";
        default:
            return "a signal";
    }
}

int Run(const std::vector<std::string>& args) {
    Options options;
    const std::string problem = ParseOptions(args, options);
    if (!problem.empty()) {
        Wiper::Tell("tirvane-wipe: " + problem +
                    "\nTry 'tirvane-wipe --help' for more information.\n");
        return 2;
    }
    if (options.help) {
        std::cout << HelpText() << std::flush;
        return 0;
    }
    if (options.version) {
        std::cout << VersionText() << std::flush;
        return 0;
    }

    // A signal ends the file under way at its next block: it is kept, and
    // told about, and nothing after it is touched.
    host::CatchInterruptions();
    host::KeepTimeZone();
    host::KeepWorkingDirectory();
    // The receipt must be sure to have a place before anything is done.
    std::optional<Receipt> receipt;
    if (options.receiptGiven) {
        receipt.emplace(options.receipt);
        std::string why;
        if (!receipt->Check(why)) {
            Wiper::Tell("tirvane-wipe: --receipt " + QuoteName(options.receipt) + ": " + why +
                        "; nothing is wiped\n");
            return 2;
        }
    }
    if (options.clearJournalGiven) {
        std::string hostPath;
        std::string why;
        int status = 1;
        host::JournalResult result;
        if (options.clearJournal.empty() ||
            !host::AbsoluteFromWorkingDirectory(options.clearJournal, hostPath, why)) {
            result.cause = options.clearJournal.empty() ? host::WhyNoEntry(std::string()) : why;
            Wiper::Report(options.clearJournal.empty() ? "''" : options.clearJournal,
                          "journal not cleared: " + result.cause);
        } else {
            while (hostPath.size() > 1 && hostPath.back() == '/') {
                hostPath.pop_back();
            }
            status = ClearJournalCommand(options.clearJournal, hostPath, options.quiet, &result);
        }
        if (receipt) {
            receipt->Add(
                "clear_journal", JournalFields(options, result), JournalOutcomeName(result.outcome),
                result.cause.empty() ? std::nullopt : std::optional<std::string>(result.cause));
            if (!WriteReceipt(*receipt, Secret) && status == 0) {
                status = 1;
            }
        }
        return status;
    }
    if (options.freeSpaceGiven) {
        const int status = WipeFreeSpace(options, receipt ? &*receipt : nullptr);
        const bool receiptWritten = !receipt || WriteReceipt(*receipt, Secret);
        return status == 0 && !receiptWritten ? 1 : status;
    }

    // The settings of the 3.1 edition, as the program reads them; the
    // options change them for this run only. Settings that are there but
    // cannot be read leave the level unknown: nothing is wiped unless the
    // command line gives it.
    Settings settings{};
    ReadSettings(settings);
    char settingsPath[4096];
    const std::string unread =
        host::ProfileReadProblem(kSettingsFile, settingsPath, sizeof settingsPath);
    if (!unread.empty()) {
        if (!options.levelGiven) {
            Wiper::Tell("tirvane-wipe: " + QuoteName(settingsPath) + ": cannot be read: " + unread +
                        "; nothing is wiped (give --level to wipe without it)\n");
            return 2;
        }
        if (!options.quiet) {
            Wiper::Tell("tirvane-wipe: note: " + QuoteName(settingsPath) + ": cannot be read: " +
                        unread + "; going on with the options given and the defaults\n");
        }
    }
    if (options.levelGiven) {
        settings.SecurityLevel = options.level;
    }
    if (options.grow >= 0) {
        settings.By512ByteSize = static_cast<host::WORD>(options.grow);
    }
    const char* drives = options.drivesGiven ? options.drives.c_str() : settings.DoubleSpaceDrives;

    if (settings.SecurityLevel != Secret && settings.SecurityLevel != TopSecret && !options.quiet) {
        Wiper::Tell(
            "tirvane-wipe: security level Confidential: files are deleted "
            "without being overwritten; use --level secret or --level "
            "topsecret (or SecurityLevel in tirvane.ini) to overwrite them "
            "(-q hides this notice).\n");
    }

    // Many files' overwrites go to the disk together, in the wiper's
    // batch; verification needs them there before the names go.
    Wiper wiper(options, settings, drives, receipt ? &*receipt : nullptr);
    for (const std::string& file : options.files) {
        if (host::Interruption() != 0) {
            break;
        }
        std::string hostPath;
        std::string why;
        if (options.recursive && !file.empty() &&
            host::AbsoluteFromWorkingDirectory(file, hostPath, why) &&
            host::IsDirectoryEntry(hostPath)) {
            wiper.WipeDirectory(file);
        } else {
            wiper.WipeNamed(file);
        }
    }
    // A signal that comes only now, during the last flush, cuts nothing
    // short: the flush ends, and every file is as told.
    const bool allReached = host::Interruption() == 0;
    wiper.Finish();
    wiper.ForgetTraces();
    // Every name is gone: now the journals' copies of them, unless a signal
    // has asked the run to end.
    const std::vector<host::JournalResult> journals =
        host::Interruption() == 0 ? wiper.journals().ClearAll() : wiper.journals().Survey();
    if (!TellJournals(journals, options.quiet)) {
        wiper.anyLeft = true;
    }
    if (receipt) {
        for (const host::JournalResult& journal : journals) {
            receipt->SetJournalCleared(journal.fileSystem,
                                       journal.outcome == host::JournalOutcome::Cleared);
        }
    }
    // The receipt tells what was done, a run cut short by a signal too.
    const bool receiptWritten = !receipt || WriteReceipt(*receipt, settings.SecurityLevel);
    if (const int signal = host::Interruption()) {
        Wiper::Tell(std::string("tirvane-wipe: interrupted by ") + SignalName(signal) +
                    (allReached ? " during the last flush, which was finished: every file is as "
                                  "told above\n"
                                : "; what was not reached is left as it was\n"));
        return 128 + signal;
    }
    return wiper.anyLeft || !receiptWritten ? 1 : 0;
}

namespace testing {

void SetProgressDelay(std::chrono::milliseconds delay) { g_progressDelay = delay; }

}  // namespace testing

}  // namespace companion
