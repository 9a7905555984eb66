#pragma once
// Small, well-formed PNG files that claim any size, for tests of pictures refused by their size.

#include <cstdint>
#include <string>

namespace kxtest {

// The CRC-32 of PNG chunks (over the chunk's type and data).
inline uint32_t PngCrc(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

inline std::string BigEndian32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

inline std::string PngChunk(const std::string& type, const std::string& data) {
    return BigEndian32(static_cast<uint32_t>(data.size())) + type + data +
           BigEndian32(PngCrc(type + data));
}

// A well-formed PNG that claims w x h pixels of 8-bit RGBA, all zero. When the rows fit in one
// stored deflate block they are all there and the file decodes; otherwise only 32 bytes of them
// are, which keeps the file to about a hundred bytes.
inline std::string ClaimingPng(uint32_t w, uint32_t h) {
    const std::string ihdr = BigEndian32(w) + BigEndian32(h) + std::string("\x08\x06\0\0\0", 5);
    const uint64_t rows = uint64_t{h} * (1 + 4 * uint64_t{w});  // a filter byte per row
    const auto n = static_cast<uint16_t>(rows <= 0xFFFF ? rows : 32);
    std::string zlib("\x78\x01\x01", 3);  // zlib header, then a final stored block
    zlib += {static_cast<char>(n & 0xFF), static_cast<char>(n >> 8), static_cast<char>(~n & 0xFF),
             static_cast<char>((~n >> 8) & 0xFF)};
    zlib += std::string(n, '\0');
    zlib += BigEndian32((uint32_t{n} % 65521u) << 16 | 1u);  // Adler-32 of n zero bytes
    return std::string("\x89PNG\r\n\x1a\n") + PngChunk("IHDR", ihdr) + PngChunk("IDAT", zlib) +
           PngChunk("IEND", "");
}

}  // namespace kxtest
