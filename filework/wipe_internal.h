// Internals of the wipe engine shared by its source files (and its tests).
#pragma once

#include "host/types.h"

// The text pattern: three slots of 60 bytes, each a text padded with zeros.
constexpr int kSlotSize = 60;
extern const char PatternSlots[3][kSlotSize];

// The allocation unit of the current wipe, and the sectors per cluster that
// went into it.
extern host::DWORD AllocationUnit;
extern host::DWORD AllocationSectors;

// The run-time pseudo-random generator: one 32-bit state.
void SeedGenerator(host::WORD seed);
int DrawRandom();  // 0 to 32767
// Seeds with the low 16 bits of the calendar time.
void ReseedFromClock();

// Name disguise: builds a free random name in the file's directory, writes
// its full path into workPath and renames the file `target` to it. Returns
// whether the rename succeeded; false also when no free name was found
// within a few seconds of the clock (nothing renamed).
bool DisguiseName(const char* drivePart, const char* dirPart, const char* target, char* workPath);
// Replaces the file's date and time stamp with random ones.
void RestampFile(const char* workPath);
