/*
 * Reads single fields of a stored JSON object and throws std::runtime_error for a value that does
 * not fit. RequireObject has to come first: find on an array or a number reports no such field, so
 * without that check such a value would pass as a record of defaults.
 */
#include "player/json_read.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cstdint>
#include <stdexcept>

namespace player_json {

int Int(const nlohmann::json& j, const char* field, int fallback) {
    const auto it = j.find(field);
    if (it == j.end()) return fallback;
    // A number written as 3.0 is a float to the parser and is refused, as is null.
    if (!it->is_number_integer())
        throw std::runtime_error(std::string("field '") + field + "' is not an integer");
    // A value beyond int is damage, never a count to wrap into range.
    const bool fits = it->is_number_unsigned()
                          ? it->get<uint64_t>() <= static_cast<uint64_t>(INT_MAX)
                          : it->get<int64_t>() >= INT_MIN && it->get<int64_t>() <= INT_MAX;
    // 2147483647 passes and 2147483648 throws. Unsigned values are compared as unsigned, so a huge
    // one cannot turn negative and slip through.
    if (!fits) throw std::runtime_error(std::string("field '") + field + "' is out of range");
    return static_cast<int>(it->get<int64_t>());
}

int Count(const nlohmann::json& j, const char* field) {
    // A missing field reads as 0 and passes.
    const int value = Int(j, field);
    if (value < 0) throw std::runtime_error(std::string("field '") + field + "' is negative");
    return value;
}

bool Bool(const nlohmann::json& j, const char* field, bool fallback) {
    const auto it = j.find(field);
    if (it == j.end()) return fallback;
    if (!it->is_boolean())
        throw std::runtime_error(std::string("field '") + field + "' is not a boolean");
    return it->get<bool>();
}

std::string String(const nlohmann::json& j, const char* field) {
    const auto it = j.find(field);
    if (it == j.end()) return {};
    if (!it->is_string())
        throw std::runtime_error(std::string("field '") + field + "' is not a string");
    return it->get<std::string>();
}

void RequireObject(const nlohmann::json& j, const char* what) {
    if (!j.is_object()) throw std::runtime_error(std::string(what) + " is not an object");
}

}  // namespace player_json
