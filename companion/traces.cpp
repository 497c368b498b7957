#include "companion/traces.h"

namespace companion {

std::string TracesGone(const host::DesktopTraces& traces) {
    std::string what;
    if (traces.thumbnails == 1) {
        what = "its thumbnail";
    } else if (traces.thumbnails > 1) {
        what = "its " + std::to_string(traces.thumbnails) + " thumbnails";
    }
    if (traces.recentEntry) {
        what +=
            what.empty() ? "its entry in the recent files" : " and its entry in the recent files";
    }
    if (what.empty()) {
        return what;
    }
    const bool one = traces.thumbnails + (traces.recentEntry ? 1 : 0) == 1;
    return what + (one ? " was removed" : " were removed");
}

}  // namespace companion
