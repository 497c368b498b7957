#include "companion/run.h"

#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "companion/options.h"
#include "companion/progress.h"
#include "companion/quote.h"
#include "filework/filework.h"
#include "host/console.h"
#include "host/drives.h"
#include "host/kernel.h"
#include "host/reach.h"
#include "host/walk.h"
#include "tirvane/tirvane.h"

namespace companion {

namespace {

namespace fs = std::filesystem;

std::chrono::milliseconds g_progressDelay = std::chrono::seconds(1);

// The directory part of a DOS path, with its last backslash.
std::string DosDirectory(const std::string& dosPath) {
    const auto slash = dosPath.find_last_of('\\');
    return slash == std::string::npos ? std::string() : dosPath.substr(0, slash + 1);
}

// A host entry by its DOS path when it has one, else by the host path.
std::string ShownName(const std::string& hostPath) {
    char dos[host::kMaxDosPath + 1];
    return host::DosPathFromHost(hostPath, dos, sizeof dos) ? std::string(dos) : hostPath;
}

class Wiper : public host::TreeVisitor {
public:
    Wiper(const Options& options, const Settings& settings, const char* drives)
        : options_(options), settings_(settings), drives_(drives) {
        if (!options.quiet && host::StderrIsTerminal()) {
            host::WatchWrites([this](host::HFILE file) { OnWrite(file); });
        }
    }
    ~Wiper() override { host::WatchWrites(nullptr); }

    bool anyLeft = false;

    // A file named on the command line.
    void WipeNamed(const std::string& file) {
        std::error_code error;
        const fs::path hostPath = fs::absolute(file, error);
        char dos[host::kMaxDosPath + 1];
        // A path too long for DOS is reached on a drive substituted for its
        // directory ("D:\NAME"); it is shown as given.
        const bool full = !error && host::DosPathFromHost(hostPath.string(), dos, sizeof dos);
        if (!full && (error || !host::DosPathWithSubst(hostPath.string(), dos, sizeof dos))) {
            Report(file, "cannot be named as a DOS path: " +
                             (error ? error.message() : std::string(host::DosErrorText())) +
                             "; left untouched");
            anyLeft = true;
            return;
        }
        if (!Wipe(full ? dos : file, dos)) {
            anyLeft = true;
        }
    }

    // A directory named on the command line, with -r.
    void WipeDirectory(const std::string& file) {
        // As rm has it: the root, "." and ".." are never walked.
        std::string trimmed = file;
        while (!trimmed.empty() && trimmed.back() == '/') {
            trimmed.pop_back();
        }
        const std::string last = trimmed.substr(trimmed.find_last_of('/') + 1);
        if (trimmed.empty() || last == "." || last == "..") {
            Report(file, "refusing to remove '/', '.' or '..'");
            anyLeft = true;
            return;
        }
        std::error_code error;
        const fs::path hostPath = fs::absolute(file, error);
        if (error) {
            Report(file, error.message());
            anyLeft = true;
            return;
        }
        if (!host::WipeTree(hostPath.string(), *this)) {
            anyLeft = true;
        }
    }

    bool WipeFound(const std::string& hostPath, const std::string& dosPath) override {
        return Wipe(ShownName(hostPath), dosPath);
    }

    void Left(const std::string& hostPath, const std::string& cause) override {
        Report(ShownName(hostPath), cause);
        anyLeft = true;
    }

private:
    static void Report(const std::string& name, const std::string& text) {
        std::cerr << "tirvane-wipe: " << QuoteName(name) << ": " << text << "\n";
    }

    bool Overwrites() const {
        return settings_.SecurityLevel == Secret || settings_.SecurityLevel == TopSecret;
    }

    // Wipes the file that `dosPath` reaches, known to the user as `shown`.
    // Returns whether it is gone.
    bool Wipe(const std::string& shown, const std::string& dosPath) {
        if (dosPath.size() >= static_cast<std::size_t>(kPathSize)) {
            Report(shown, "cannot be named as a DOS path; left untouched");
            return false;
        }
        if (Overwrites() && !options_.quiet) {
            NoteReach(shown, dosPath);
        }

        progress_.Start(QuoteName(shown), ProgressLine::Clock::now());
        total_ = -1;
        // The wipe tells nothing as it goes: each file left gets a line of
        // our own, from how the wipe ended.
        WipeReporter quietly;
        const WipeResult result = WipeFile(
            WipeRequest{dosPath.c_str(), settings_.SecurityLevel, settings_.By512ByteSize, drives_},
            quietly);
        std::cerr << progress_.Finish() << std::flush;

        // Where the file now stands, when the wipe left it under another
        // name (TopSecret renames it first).
        std::string movedTo;
        const std::string now = result.path;
        if (!now.empty() && now != dosPath && DosDirectory(now) == DosDirectory(dosPath)) {
            movedTo = DosDirectory(shown) + now.substr(DosDirectory(dosPath).size());
        }
        const std::string cause = result.cause[0] != '\0' ? result.cause : "cause unknown";
        switch (result.outcome) {
            case WipeGone:
                if (host::DosEntryExists(dosPath.c_str())) {
                    Report(shown, "still there after the wipe");
                    return false;
                }
                return true;
            case WipeNotOpened:
                Report(shown, "not deleted: " + cause);
                return false;
            case WipeNoMemory:
                Report(shown, "not deleted: out of memory");
                return false;
            case WipeNotOverwritten:
                Report(shown, "overwrite failed: " + cause + "; the file is kept" +
                                  (movedTo.empty() ? "" : " as " + QuoteName(movedTo)));
                return false;
            default:
                Report(shown, "overwritten, but not deleted: " + cause +
                                  (movedTo.empty() ? "" : "; it is now " + QuoteName(movedTo)));
                return false;
        }
    }

    // Tells, once per file system, when the overwrite may not reach the
    // blocks that held the file.
    void NoteReach(const std::string& shown, const std::string& dosPath) {
        host::OverwriteReach reach;
        if (!host::ExamineOverwriteReach(dosPath.c_str(), reach)) {
            return;
        }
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
        const char kTail[] = "; the old blocks may stay on the disk (told once per file system)";
        if (why != nullptr && toldKind_.insert(reach.fileSystem).second) {
            std::cerr << "tirvane-wipe: note: " << QuoteName(shown) << " lies on " << reach.typeName
                      << ", " << why << kTail << "\n";
        }
        if (reach.shared && toldShared_.insert(reach.fileSystem).second) {
            std::cerr << "tirvane-wipe: note: " << QuoteName(shown)
                      << " shares blocks with another file (a reflinked copy or a "
                         "snapshot), which keeps them"
                      << kTail << "\n";
        }
    }

    void OnWrite(host::HFILE file) {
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
        const long long done = host::_llseek(file, 0, 1);
        if (done < 0 || total_ < 0) {
            return;
        }
        std::cerr << progress_.Show(now, done, total_, host::StderrColumns()) << std::flush;
    }

    const Options& options_;
    const Settings& settings_;
    const char* drives_;
    ProgressLine progress_{g_progressDelay};
    long long total_ = -1;  // the length of the file being wiped, once asked
    std::set<unsigned long long> toldKind_;
    std::set<unsigned long long> toldShared_;
};

}  // namespace

int Run(const std::vector<std::string>& args) {
    Options options;
    const std::string problem = ParseOptions(args, options);
    if (!problem.empty()) {
        std::cerr << "tirvane-wipe: " << problem << "\n"
                  << "Try 'tirvane-wipe --help' for more information.\n";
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

    // The settings of the 3.1 edition, as the program reads them; the
    // options change them for this run only.
    Settings settings{};
    ReadSettings(settings);
    if (options.levelGiven) {
        settings.SecurityLevel = options.level;
    }
    if (options.grow >= 0) {
        settings.By512ByteSize = static_cast<host::WORD>(options.grow);
    }
    const char* drives = options.drivesGiven ? options.drives.c_str() : settings.DoubleSpaceDrives;

    if (settings.SecurityLevel != Secret && settings.SecurityLevel != TopSecret && !options.quiet) {
        std::cerr << "tirvane-wipe: security level Confidential: files are deleted "
                     "without being overwritten; use --level secret or --level "
                     "topsecret (or SecurityLevel in tirvane.ini) to overwrite them "
                     "(-q hides this notice).\n";
    }

    Wiper wiper(options, settings, drives);
    for (const std::string& file : options.files) {
        std::error_code error;
        if (options.recursive && host::IsDirectoryEntry(fs::absolute(file, error).string())) {
            wiper.WipeDirectory(file);
        } else {
            wiper.WipeNamed(file);
        }
    }
    std::cerr << std::flush;
    return wiper.anyLeft ? 1 : 0;
}

namespace testing {

void SetProgressDelay(std::chrono::milliseconds delay) { g_progressDelay = delay; }

}  // namespace testing

}  // namespace companion
