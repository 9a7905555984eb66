#pragma once
// The JSON reader of stored records. Every number a record holds is a count, an id, a score or a
// time that fits an int; a number beyond that range (1e39, 2^40) is damage, and reading it
// into an int field would be undefined (a double out of range) or silently wrapped (a wide
// integer). Parse refuses such a text, so the caller's guard treats the record as damaged.

#include <nlohmann/json.hpp>

#include <string_view>

namespace StoredJson {

// Parses `text`; throws nlohmann::json::exception when it is not JSON, and std::out_of_range
// when it holds a number outside the range of int (or one that is not finite).
nlohmann::json Parse(std::string_view text);

}  // namespace StoredJson
