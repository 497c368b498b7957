// The calendar time and the current date.

#include <cstdlib>
#include <ctime>

#include "host/dos/seams.h"
#include "host/kernel.h"

namespace host {

LONG DosTime() {
    if (LONG now = 0; core::seams::Clock(now)) {
        return now;
    }
    return static_cast<LONG>(std::time(nullptr));
}

void DosGetDate(DosDate* date) {
    if (date == nullptr) {
        return;
    }
    std::time_t now = static_cast<std::time_t>(DosTime());
    struct tm local {};
    if (localtime_r(&now, &local) == nullptr) {
        *date = DosDate{1980, 1, 1};
        return;
    }
    date->year = static_cast<WORD>(local.tm_year + 1900);
    date->month = static_cast<BYTE>(local.tm_mon + 1);
    date->day = static_cast<BYTE>(local.tm_mday);
}

void KeepTimeZone() {
    // With TZ unset the C library looks at /etc/localtime again at every
    // conversion of local time; named, it reads it once.
    if (std::getenv("TZ") == nullptr) {
        setenv("TZ", ":/etc/localtime", 0);
    }
    tzset();
}

}  // namespace host
