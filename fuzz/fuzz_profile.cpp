// The settings file's text: finding a value, the index that serves many
// lookups, and the rewrite that sets one. Besides the sanitizers' checks:
// the index finds what a lookup finds, a value set is found afterwards, a
// second identical write changes nothing, and values elsewhere stay.
//
// Input: three lines (section, key, value to set), then the file's text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/dos/internal.h"

namespace {

using host::core::ProfileIndex;
using host::core::ProfileLookup;
using host::core::ProfileUpdate;

std::string_view TakeLine(std::string_view& input) {
    std::size_t nl = input.find('\n');
    std::string_view line = input.substr(0, nl);
    input.remove_prefix(nl == std::string_view::npos ? input.size() : nl + 1);
    return line;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

// A broken rule: says which, and stops as a crash for the fuzzer.
void Fail(int line) {
    std::fprintf(stderr, "%s:%d: check failed\n", __FILE__, line);
    std::abort();
}
#define Check(ok) ((ok) ? (void)0 : Fail(__LINE__))

// What lookup and index give for one key agree.
std::pair<bool, std::string> Find(std::string_view text, const ProfileIndex& index,
                                  std::string_view section, std::string_view key) {
    std::string byLookup;
    std::string byIndex;
    bool found = ProfileLookup(text, section, key, byLookup);
    Check(index.Find(section, key, byIndex) == found);
    Check(!found || byIndex == byLookup);
    return {found, byLookup};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view section = TakeLine(input);
    std::string_view key = TakeLine(input);
    std::string_view value = TakeLine(input);
    // The text on the heap at its exact size, so that reading past it shows.
    std::string text(input);

    ProfileIndex index(text);
    const char* probes[][2] = {{"Tirvane For Win 3.1", "SecurityLevel"},
                               {"Tirvane For Win 3.1", "ConfirmDelete"},
                               {"Tirvane For Win 3.x", "Minimized"},
                               {"", ""}};
    std::pair<bool, std::string> before[4];
    for (int i = 0; i < 4; ++i) {
        before[i] = Find(text, index, probes[i][0], probes[i][1]);
    }
    Find(text, index, section, key);

    if (!host::core::ProfileCanWrite(section, key, value)) {
        return 0;
    }
    std::string updated = ProfileUpdate(text, section, key, value);
    ProfileIndex after(updated);
    auto found = Find(updated, after, section, key);
    Check(found.first && found.second == Trim(value));
    Check(ProfileUpdate(updated, section, key, value) == updated);
    for (int i = 0; i < 4; ++i) {
        std::string probeKey = std::string(probes[i][0]) + "\n" + probes[i][1];
        bool same = ProfileLookup("[" + std::string(section) + "]\n" + std::string(key) + "=x\n",
                                  probes[i][0], probes[i][1], probeKey);
        if (!same) {
            Check(Find(updated, after, probes[i][0], probes[i][1]) == before[i]);
        }
    }
    return 0;
}
