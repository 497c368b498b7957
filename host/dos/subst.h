// Drives that the host substitutes for deep directories, as the windowed
// host's drops use them. Not for the program.
#pragma once

namespace host::dos {

// Keeps the letter of a drive that the host substituted for a deep
// directory from being taken for another one, until as many LetGoDrive
// calls have come: a dropped file's DOS path names it while the program
// works on that file. Nothing for any other drive.
void KeepDrive(char letter);
void LetGoDrive(char letter);

// What DosErrorText tells from now: the host's own words (copied), or
// nothing for nullptr.
void SetDosRefusal(const char* words);

}  // namespace host::dos
