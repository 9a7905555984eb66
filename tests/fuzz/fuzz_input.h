#pragma once
// Shared by the fuzz targets: the input cut into fields.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kxfuzz {

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input split at NUL bytes: one field per stored value, so a single input can damage
// several records at once.
inline std::vector<std::string> Fields(std::string_view text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\0') {
            fields.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

// The leading decimal number of a field (saturating), for the values stored as integers.
inline int Number(const std::string& field) {
    long long value = 0;
    bool negative = !field.empty() && field[0] == '-';
    for (std::size_t i = negative ? 1 : 0; i < field.size() && field[i] >= '0' && field[i] <= '9';
         ++i) {
        value = value * 10 + (field[i] - '0');
        if (value > 0x7fffffffLL) {
            value = 0x7fffffffLL;
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace kxfuzz
