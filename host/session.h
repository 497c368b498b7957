// What outlives a run of the windowed program: the messages it could not
// show because a signal ended it (its desktop session ending), kept for its
// next start. For the host's windowed half; not for the program.
#pragma once

#include <string>
#include <vector>

namespace host {

struct UnshownMessage {
    std::string caption;
    std::string text;
};

// Keeps a message that could not be shown, in
// $XDG_STATE_HOME/tirvane/unshown (default ~/.local/state/tirvane).
void KeepUnshownMessage(const std::string& caption, const std::string& text);
// The messages kept by earlier runs, oldest first; they are forgotten.
std::vector<UnshownMessage> TakeUnshownMessages();

}  // namespace host
