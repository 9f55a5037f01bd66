#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace velunar::runtime {

// SHA-256 (FIPS 180-4), for the digest that names and checks a carried runtime. The launcher
// is a small program of its own without Qt or a crypto library, hence this one.
class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();
    void add(const void *data, std::size_t size);
    Digest finish();

    static std::string hex(const Digest &digest);

private:
    void block(const std::uint8_t *p);

    std::array<std::uint32_t, 8> m_state;
    std::array<std::uint8_t, 64> m_buffer{};
    std::size_t m_buffered = 0;
    std::uint64_t m_length = 0;
};

} // namespace velunar::runtime
