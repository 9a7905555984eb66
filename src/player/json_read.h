#pragma once
// Strict field readers for stored records: a missing field gives the default, a field of the
// wrong type (or a negative counter) throws, so the caller's guard replaces the whole record.

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace player_json {

int Int(const nlohmann::json& j, const char* field, int fallback = 0);
// A non-negative integer field.
int Count(const nlohmann::json& j, const char* field);
bool Bool(const nlohmann::json& j, const char* field, bool fallback = false);
std::string String(const nlohmann::json& j, const char* field);
void RequireObject(const nlohmann::json& j, const char* what);

}  // namespace player_json
