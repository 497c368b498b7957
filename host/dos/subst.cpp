// Drives substituted for directories held open, as MS-DOS's SUBST has them.
//
// The walk lends the host a directory it holds (SubstituteHeld): the drive
// reaches it until the walk ends the substitution. A host path too long for
// a DOS path is reached by a drive that the host substitutes itself for the
// deep directory, which it opens and owns, and the path is named on that
// drive ("D:\REPORT.TXT"). The drive reaches that very directory for as long
// as it stands, whatever its name leads to later. Such a drive stands until
// its letter is needed for another directory: the letter lent least recently
// goes first, and never one in use (the current drive, a drive with an open
// file or the wipe's held file, a drive kept for a dropped file). A letter
// counts as used when it is lent, first or again; looking a drive up, or
// resolving a path on it, changes nothing.

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

#include "host/dos/calls.h"
#include "host/dos/drivetable.h"
#include "host/dos/fault.h"
#include "host/dos/fd.h"
#include "host/dos/internal.h"
#include "host/dos/subst.h"
#include "host/dos/sys.h"
#include "host/drives.h"

namespace host {
namespace {

using core::AbsoluteHostComponents;
using core::AbsoluteHostPath;
using core::Components;
using core::DriveLetter;
using core::Drives;
using core::Fd;

// Letters the host may substitute: A: and B: stay the floppies' and C: the
// root's.
constexpr int kFirstSubstitute = 3;  // D:

// Why a host path has no DOS path, in words that follow "cannot be named as
// a DOS path: ".
const char kNamesNothing[] = "it names no file";
const char kOnNoDrive[] = "it lies on no drive";
const char kDotDotElsewhere[] = "a linked directory followed by \"..\" would lead elsewhere";
const char kBadName[] = "its name holds a backslash or a colon";
const char kNameTooLong[] = "its name alone is longer than a DOS path can hold";
const char kNoLetterFree[] = "no drive letter is free to reach it";

// The letters lent for directories held open. The drive table has each
// one's name and root; the lending keeps who holds the directory and when
// the letter was lent.
class Substitutions {
public:
    // ---- Lookups: they change nothing ----

    // Whether the host substituted the drive itself, and owns its root.
    bool Owned(int index) const { return static_cast<bool>(lent_[index].owned); }
    // The DOS directory a listing entered the drive from, or "".
    const std::string& FromDos(int index) const { return lent_[index].fromDos; }

    // The drive that the host substituted for the directory (device and
    // inode), under that name when one is given; -1 when there is none.
    int Holding(const struct stat& dir, const std::string* hostName) const {
        for (int i = kFirstSubstitute; i < 26; ++i) {
            const Lent& lent = lent_[i];
            if (lent.owned && lent.dev == dir.st_dev && lent.ino == dir.st_ino &&
                (hostName == nullptr || Drives().drives[i].directory == *hostName)) {
                return i;
            }
        }
        return -1;
    }

    // A letter for a new substitution: one that names nothing (D: first),
    // else the one that the host substituted and lent least recently, never
    // one in use. -1 when every letter is taken.
    int FreeLetter() const {
        const core::DriveTable& table = Drives();
        for (int i = kFirstSubstitute; i < 26; ++i) {
            if (!table.drives[i].Mapped() && i != table.current) {
                return i;
            }
        }
        int best = -1;
        for (int i = kFirstSubstitute; i < 26; ++i) {
            const Lent& lent = lent_[i];
            if (lent.owned && !InUse(i) && (best < 0 || lent.used < lent_[best].used)) {
                best = i;
            }
        }
        return best;
    }

    // ---- Lending ----

    // Lends a free letter for the directory open at dir (`st` is its
    // status), under the host name of `parts`, to be owned by the drive
    // from now. fromDos is the DOS directory a listing entered it from (or
    // ""). -1 when no letter is free: dir is closed then.
    int Adopt(Fd dir, const struct stat& st, const Components& parts, std::string fromDos) {
        const int index = Place(dir.Get(), parts);
        if (index >= 0) {
            Lent& lent = lent_[index];
            lent.owned = std::move(dir);
            lent.dev = st.st_dev;
            lent.ino = st.st_ino;
            lent.fromDos = std::move(fromDos);
        }
        return index;
    }
    // The same for a directory that stays the caller's, open until the
    // substitution ends.
    int Borrow(int dir, const Components& parts) { return Place(dir, parts); }
    // Counts a lending of the drive: it is the one lent last now.
    void Use(int index) { lent_[index].used = ++clock_; }
    // A listing entered the drive from that DOS directory.
    void EnteredFrom(int index, std::string fromDos) { lent_[index].fromDos = std::move(fromDos); }
    // The letter is lent no more; a directory owned is closed.
    void Forget(int index) { lent_[index] = Lent{}; }

    void Keep(int index) {
        if (Owned(index)) {
            ++lent_[index].kept;
        }
    }
    void LetGo(int index) {
        if (lent_[index].kept > 0) {
            --lent_[index].kept;
        }
    }

private:
    struct Lent {
        Fd owned;  // the directory at the drive's root, when the host opened it itself
        dev_t dev = 0;
        ino_t ino = 0;
        std::string fromDos;
        unsigned long long used = 0;  // when last lent: the least recently lent goes first
        int kept = 0;                 // kept for a dropped file while it is worked on
    };

    // Gives a free letter a drive over the directory open at dir, lent
    // now; -1 when no letter is free.
    int Place(int dir, const Components& parts) {
        const int index = FreeLetter();
        if (index < 0) {
            return -1;
        }
        core::DriveEntry drive = core::DriveOver(parts, dir);
        const int holding = core::DriveHolding(Drives(), parts);
        drive.behind = holding >= 0 ? DriveLetter(holding) : 0;
        core::SetDrive(index, std::move(drive));  // its letter's lending forgotten
        Use(index);
        return index;
    }

    // Whether the letter of a drive substituted by the host must stay: the
    // current drive, one kept for a dropped file, one that an open file or
    // the wipe's held file was reached through.
    bool InUse(int index) const {
        const char letter = DriveLetter(index);
        return index == Drives().current || lent_[index].kept > 0 ||
               core::DriveHasOpenHandle(letter) || core::DriveHeldByWipe(letter);
    }

    Lent lent_[26];
    unsigned long long clock_ = 0;  // counts the lendings
};

// Never destroyed: the directories held go with the process, after every
// other table (the system calls' seam among them) has gone.
Substitutions& TheSubstitutions() {
    static auto* substitutions = new Substitutions();
    return *substitutions;
}

// The drive substituted for the host directory (absolute, normal
// components) that its name leads to now: the one that already holds that
// very directory under that name, or a new one: its index, or the fault
// when the directory cannot be opened or no letter is free.
core::Result<int> SubstituteByName(const Components& dirParts) {
    const std::string hostDir = AbsoluteHostPath(dirParts);
    core::Result<Fd> dir = core::OpenHostDirectory(hostDir);
    if (!dir.ok()) {
        return dir.fault();
    }
    const core::Result<struct stat> st = core::StatOf(dir.value().Get());
    if (!st.ok()) {
        return st.fault();
    }
    const int found = TheSubstitutions().Holding(st.value(), &hostDir);
    if (found >= 0) {
        dir.value().Reset();
        TheSubstitutions().Use(found);
        return found;
    }
    const int index =
        TheSubstitutions().Adopt(std::move(dir.value()), st.value(), dirParts, std::string());
    if (index < 0) {
        return core::Refusal(kNoLetterFree, core::kErrPathNotFound);
    }
    return index;
}

}  // namespace

bool DosPathWithSubst(const std::string& hostPath, char* dosPath, int size) {
    core::ClearFault();
    auto refuse = [](const char* words) {
        core::SetFault(core::Refusal(words, core::kErrPathNotFound));
        return false;
    };
    if (dosPath == nullptr || size <= 0) {
        return refuse(kNamesNothing);
    }
    const int room = std::min(size, kMaxDosPath + 1);
    if (DosPathFromHost(hostPath, dosPath, room)) {
        return true;
    }
    Components parts;
    if (!AbsoluteHostComponents(hostPath, parts)) {
        return refuse(kNamesNothing);
    }
    if (!core::DotDotKeepsTheEntry(hostPath, parts)) {
        return refuse(kDotDotElsewhere);
    }
    const int holding = core::DriveHolding(Drives(), parts);
    if (holding < 0) {
        return refuse(kOnNoDrive);
    }
    if (parts.size() <= Drives().drives[holding].components.size()) {
        return refuse(kNameTooLong);  // a drive's root, and no room for it
    }
    const std::string& name = parts.back();
    if (name.find('\\') != std::string::npos || name.find(':') != std::string::npos) {
        return refuse(kBadName);
    }
    std::string dos = "?:\\" + name;
    if (core::EndsAsDirectory(hostPath)) {
        dos += '\\';
    }
    if (dos.size() + 1 > static_cast<std::size_t>(room)) {
        return refuse(kNameTooLong);
    }
    const core::Result<int> index = SubstituteByName(Components(parts.begin(), parts.end() - 1));
    if (!index.ok()) {
        core::SetFault(index.fault());
        return false;
    }
    dos[0] = DriveLetter(index.value());
    std::memcpy(dosPath, dos.c_str(), dos.size() + 1);
    return true;
}

namespace core {

void ForgetSubstitution(int index) { TheSubstitutions().Forget(index); }

char SubstituteHeld(int dirFd, const std::string& hostName) {
    Components parts;
    if (dirFd < 0 || !AbsoluteHostComponents(hostName, parts)) {
        return 0;
    }
    const int index = TheSubstitutions().Borrow(dirFd, parts);
    return index < 0 ? 0 : DriveLetter(index);
}

void EndSubstitution(char letter) {
    const int index = DriveIndex(letter);
    if (index >= 0 && Drives().drives[index].Substituted()) {
        SetDrive(index, DriveEntry{});
    }
}

char SubstituteDosDirectory(const char* dosDirectory) {
    ResolvedPath resolved;
    if (!ResolveDosPath(dosDirectory, resolved) || resolved.name.empty()) {
        return 0;
    }
    Components parts;
    if (!AbsoluteHostComponents(resolved.hostPath, parts)) {
        return 0;
    }
    Fd dir(sys::OpenAt(resolved.rootFd, resolved.systemPath.c_str(),
                       O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir) {
        return 0;
    }
    struct stat st;
    if (sys::Fstat(dir.Get(), &st) != 0) {
        return 0;
    }
    int index = TheSubstitutions().Holding(st, nullptr);
    if (index >= 0) {
        dir.Reset();
        TheSubstitutions().EnteredFrom(index, resolved.dosDir);
        TheSubstitutions().Use(index);
    } else {
        index = TheSubstitutions().Adopt(std::move(dir), st, parts, resolved.dosDir);
    }
    return index < 0 ? 0 : DriveLetter(index);
}

bool IsHostSubstitution(char letter) {
    const int index = DriveIndex(letter);
    return index >= 0 && TheSubstitutions().Owned(index);
}

bool SubstitutedRootParent(char letter, std::string& parentDos) {
    const int index = DriveIndex(letter);
    if (index < 0 || !TheSubstitutions().Owned(index)) {
        return false;
    }
    const DriveEntry& drive = Drives().drives[index];
    struct stat parent;
    if (drive.components.empty() || sys::FstatAt(drive.root, "..", &parent, 0) != 0) {
        return false;
    }
    // Whether a DOS directory leads to the parent now.
    auto leadsThere = [&parent](const std::string& dos) {
        ResolvedPath resolved;
        struct stat st;
        return ResolveDosPath(dos.c_str(), resolved) &&
               sys::FstatAt(resolved.rootFd, resolved.systemPath.c_str(), &st, 0) == 0 &&
               SameEntry(st, parent);
    };
    // Back where the listing came from, when that is still the parent.
    const std::string& fromDos = TheSubstitutions().FromDos(index);
    if (!fromDos.empty() && leadsThere(fromDos)) {
        parentDos = fromDos;
        return true;
    }
    // Else the parent named anew: by its DOS path, by a drive substituted
    // for it already, or by a new one.
    Components parentParts = drive.components;
    parentParts.pop_back();
    char dos[kMaxDosPath + 1];
    if (DosPathFromHost(AbsoluteHostPath(parentParts), dos, sizeof dos) && leadsThere(dos)) {
        parentDos = dos;
        return true;
    }
    int found = TheSubstitutions().Holding(parent, nullptr);
    if (found < 0) {
        Fd dir(sys::OpenAt(drive.root, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        if (!dir || sys::Fstat(dir.Get(), &st) != 0 || !SameEntry(st, parent)) {
            return false;
        }
        found = TheSubstitutions().Adopt(std::move(dir), st, parentParts, std::string());
        if (found < 0) {
            return false;
        }
    }
    TheSubstitutions().Use(found);
    parentDos = JoinDosPath(DriveLetter(found), {});
    return true;
}

}  // namespace core

namespace dos {

void KeepDrive(char letter) {
    const int index = core::DriveIndex(letter);
    if (index >= 0) {
        TheSubstitutions().Keep(index);
    }
}

void LetGoDrive(char letter) {
    const int index = core::DriveIndex(letter);
    if (index >= 0) {
        TheSubstitutions().LetGo(index);
    }
}

}  // namespace dos
}  // namespace host
