// The process's drive table (drives.cpp) and the drives substituted on it
// (subst.cpp): what the two ask of each other. The rest of the host reaches
// the drives through ResolveDosPath and the calls of internal.h.
#pragma once

#include <string>

#include "host/dos/paths.h"

namespace host::core {

// The drive table as it stands.
const DriveTable& Drives();
// Gives a drive a new entry (DriveEntry{} for none) at its root: whatever
// the file layer holds on the drive lets go, and a substitution of its
// letter ends (ForgetSubstitution), before the entry changes.
void SetDrive(int index, DriveEntry entry);
// A host path (absolute, or relative to the working directory) as absolute,
// normal components; false as HostComponents has it.
bool AbsoluteHostComponents(const std::string& hostPath, Components& out);
// Whether ".." in the host path, which the drives take by name, leads to
// the same entry as the system's own walk, which follows a linked directory
// first and then goes up from its target.
bool DotDotKeepsTheEntry(const std::string& hostPath, const Components& parts);

// The substitution of the drive at `index`, if any, ends: a directory that
// the host held for it is closed. Its entry in the table is SetDrive's.
void ForgetSubstitution(int index);

}  // namespace host::core
