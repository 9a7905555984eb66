#pragma once
// Strict field readers for stored records: a missing field gives the default, a field of the
// wrong type (or a negative counter) throws, so the caller's guard replaces the whole record.

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace player_json {

inline int Int(const nlohmann::json& j, const char* field, int fallback = 0) {
    const auto it = j.find(field);
    if (it == j.end()) return fallback;
    if (!it->is_number_integer())
        throw std::runtime_error(std::string("field '") + field + "' is not an integer");
    return it->get<int>();
}

inline int Count(const nlohmann::json& j, const char* field) {
    const int value = Int(j, field);
    if (value < 0) throw std::runtime_error(std::string("field '") + field + "' is negative");
    return value;
}

inline bool Bool(const nlohmann::json& j, const char* field, bool fallback = false) {
    const auto it = j.find(field);
    if (it == j.end()) return fallback;
    if (!it->is_boolean())
        throw std::runtime_error(std::string("field '") + field + "' is not a boolean");
    return it->get<bool>();
}

inline std::string String(const nlohmann::json& j, const char* field) {
    const auto it = j.find(field);
    if (it == j.end()) return {};
    if (!it->is_string())
        throw std::runtime_error(std::string("field '") + field + "' is not a string");
    return it->get<std::string>();
}

inline void RequireObject(const nlohmann::json& j, const char* what) {
    if (!j.is_object()) throw std::runtime_error(std::string(what) + " is not an object");
}

}  // namespace player_json
