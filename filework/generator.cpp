// The wipe engine's pseudo-random generator: one 32-bit state, a linear
// congruential step, draws of 0 to 32767. Used for the pattern slot of each
// block, the random file name and the random stamp.
#include "filework/wipe_internal.h"
#include "host/kernel.h"

static host::DWORD GeneratorState;

void SeedGenerator(host::WORD seed) { GeneratorState = seed; }

int DrawRandom() {
    GeneratorState = GeneratorState * 22695477u + 1u;
    return static_cast<int>((GeneratorState >> 16) & 0x7FFF);
}

void ReseedFromClock() { SeedGenerator(host::LOWORD(static_cast<host::DWORD>(host::DosTime()))); }
