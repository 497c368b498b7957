// The TopSecret disguise: a random 8.3 name in the file's own directory,
// and a random date and time stamp in the current year.
#include "filework/filework.h"
#include "filework/wipe_internal.h"
#include "host/kernel.h"
#include "platform/tagged.h"

using namespace host;

// Scratch record of the name probe.
static OFSTRUCT ProbeRecord;

// The search for a free name ends after this many names (one per second of
// the clock), so that names made ready in advance cannot hold it forever;
// and after this many probes, for a clock that stands still.
constexpr int kNameSearchNames = 4;
constexpr long kNameSearchProbes = 1L << 20;

bool DisguiseName(const char* drivePart, const char* dirPart, const char* target, char* workPath) {
    char name[13];
    char lastName[13] = "";
    int names = 0;
    long probes = 0;
    for (;;) {
        TagLstrcpy(workPath, drivePart, FILEWORK_TAG);
        TagLstrcat(workPath, dirPart, FILEWORK_TAG);
        // Every try reseeds, so the same name comes back until the clock's
        // second changes.
        ReseedFromClock();
        for (int i = 0; i < 12; ++i) {
            LONG draw = DrawRandom();
            name[i] = static_cast<char>('A' + (25 * draw) / 32768);
        }
        name[8] = '.';
        name[12] = '\0';
        if (lstrcmp(name, lastName) != 0) {
            if (++names > kNameSearchNames) {
                return false;  // the file keeps its name
            }
            TagLstrcpy(lastName, name, FILEWORK_TAG);
        }
        if (++probes > kNameSearchProbes) {
            return false;
        }
        TagLstrcat(workPath, name, FILEWORK_TAG);

        HFILE probe = OpenFile(workPath, &ProbeRecord, OF_READ);
        if (probe == HFILE_ERROR) {
            break;  // no readable file of that name: taken as free
        }
        _lclose(probe);
    }
    return DosRename(target, workPath) == 0;
}

void RestampFile(const char* workPath) {
    DosStream* stream = DosOpenStream(workPath, "r+b");
    if (stream == nullptr) {
        return;
    }
    HFILE handle = DosStreamHandle(stream);
    WORD time = 0;
    WORD date = 0;
    if (DosGetFTime(handle, &time, &date) != 0) {
        DosCloseStream(stream);
        return;
    }

    ReseedFromClock();
    DosDate today;
    DosGetDate(&today);

    LONG r1 = DrawRandom();
    LONG r2 = DrawRandom();
    LONG r3 = DrawRandom();
    LONG r4 = DrawRandom();
    LONG r5 = DrawRandom();

    DWORD year = static_cast<DWORD>(today.year - 1980) & 0x7F;
    DWORD month = static_cast<DWORD>((today.month * r1) / 32768 + 1) & 0x0F;
    DWORD day = static_cast<DWORD>((28 * r2) / 32768 + 1) & 0x1F;
    DWORD hour = static_cast<DWORD>((12 * r3) / 32768 + 1) & 0x1F;
    DWORD minute = static_cast<DWORD>((60 * r4) / 32768) & 0x3F;
    DWORD twoSeconds = static_cast<DWORD>((30 * r5) / 32768) & 0x1F;

    date = static_cast<WORD>((year << 9) | (month << 5) | day);
    time = static_cast<WORD>((hour << 11) | (minute << 5) | twoSeconds);
    DosSetFTime(handle, time, date);
    DosCloseStream(stream);
}
