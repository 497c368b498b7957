// SHA-256 (FIPS 180-4) of a string of bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace companion {

class Sha256 {
public:
    Sha256();
    void Add(std::string_view bytes);
    // The digest of all that was added; the object is spent.
    std::array<std::uint8_t, 32> Finish();

private:
    void Block(const std::uint8_t* block);
    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pendingSize_ = 0;
    std::uint64_t length_ = 0;  // bytes added
};

// The digest of `bytes` in lower-case hexadecimal (64 digits).
std::string Sha256Hex(std::string_view bytes);

}  // namespace companion
