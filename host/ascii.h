// Letter case of the ASCII letters alone: every other byte, UTF-8 included,
// stands for itself. The one case-folding rule of the whole host.
#pragma once

namespace host {

constexpr char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace host
