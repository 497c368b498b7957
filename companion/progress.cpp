#include "companion/progress.h"

#include <cstdio>

namespace companion {

namespace {

constexpr auto kRedraw = std::chrono::milliseconds(100);
// Back to the start of the line and clear it.
const char kClear[] = "\r\033[K";

}  // namespace

void ProgressLine::Start(const std::string& name, Clock::time_point now) {
    name_ = name;
    start_ = now;
    active_ = true;
    shown_ = false;
}

bool ProgressLine::Due(Clock::time_point now) const {
    // The first line waits only for the delay. `last_` may still date from an earlier file, so it
    // counts only once `shown_` is set.
    return active_ && now - start_ >= delay_ && (!shown_ || now - last_ >= kRedraw);
}

std::string ProgressLine::Bytes(double bytes) {
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    if (unit == 0) {
        std::snprintf(text, sizeof text, "%.0f B", bytes);
    } else {
        std::snprintf(text, sizeof text, "%.1f %s", bytes, units[unit]);
    }
    return text;
}

std::string ProgressLine::Duration(double seconds) {
    // Rounded to the nearest second, in whole milliseconds (no math library
    // for this alone).
    const long long milliseconds = seconds > 0 ? static_cast<long long>(seconds * 1000) : 0;
    const long long whole = (milliseconds + 500) / 1000;
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

std::string ProgressLine::Show(Clock::time_point now, long long done, long long total, int columns,
                               bool timeLeft) {
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::string figures =
        Bytes(static_cast<double>(done)) + " of " + Bytes(static_cast<double>(total));
    if (total > 0) {
        figures += " (" + std::to_string(done * 100 / total) + "%)";
    }
    if (seconds > 0) {
        const double rate = static_cast<double>(done) / seconds;
        figures += ", " + Bytes(rate) + "/s";
        if (timeLeft && rate > 0 && total > done) {
            figures += ", " + Duration(static_cast<double>(total - done) / rate) + " left";
        }
    }
    std::string name = name_;
    if (columns > 0) {
        // One column stays free, so that the terminal never wraps the line.
        const std::size_t room = static_cast<std::size_t>(columns) - 1;
        const std::size_t fixed = figures.size() + 2;
        if (fixed + name.size() > room) {
            const std::size_t keep = room > fixed + 3 ? room - fixed - 3 : 0;
            name = keep > 0 ? "..." + name.substr(name.size() - keep) : std::string();
        }
    }
    std::string line = name.empty() ? figures : name + ": " + figures;
    if (columns > 0 && line.size() > static_cast<std::size_t>(columns) - 1) {
        line.resize(static_cast<std::size_t>(columns) - 1);
    }
    last_ = now;
    shown_ = true;
    return kClear + line;
}

std::string ProgressLine::Finish() {
    active_ = false;
    if (!shown_) {
        return std::string();
    }
    shown_ = false;
    return kClear;
}

}  // namespace companion
