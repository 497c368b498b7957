// The progress line of a long wipe: shown on a terminal once a file has
// taken longer than a delay, redrawn at most ten times a second, cleared
// when the file ends.
#pragma once

#include <chrono>
#include <string>

namespace companion {

class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;

    explicit ProgressLine(std::chrono::milliseconds delay = std::chrono::seconds(1))
        : delay_(delay) {}

    // A new file (its name as shown) starts at `now`.
    void Start(const std::string& name, Clock::time_point now);
    // Whether a line is due at `now`: the delay is over and the last line is
    // at least a tenth of a second old. Cheap; ask it before Show.
    bool Due(Clock::time_point now) const;
    // The text that draws the line at `now` over the previous one: the name,
    // bytes done, the total and the rate, cut to fit `columns` (0: unknown);
    // with `timeLeft`, also the time left at that rate.
    std::string Show(Clock::time_point now, long long done, long long total, int columns,
                     bool timeLeft = false);
    // The text that clears a line shown for this file ("" when none was).
    std::string Finish();

    // Byte counts as people read them ("512 B", "3.4 MiB").
    static std::string Bytes(double bytes);
    // A time as people read it ("0:07", "12:34", "1:02:03").
    static std::string Duration(double seconds);

private:
    std::chrono::milliseconds delay_;
    std::string name_;
    Clock::time_point start_{};
    Clock::time_point last_{};
    bool active_ = false;
    bool shown_ = false;
};

}  // namespace companion
