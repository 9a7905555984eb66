#pragma once
// The JSON reader of stored records. Every number a record holds is a count, an id, a score or a
// time that fits an int; a number beyond that range (1e39, 2^40) is damage, and reading it
// into an int field would be undefined (a double out of range) or silently wrapped (a wide
// integer). Parse puts the text kOutOfRange in place of such a number, so the reader that
// expected a number finds the wrong type and drops what it drops for any damaged field: the
// field's part of the record, not the rest.

#include <nlohmann/json.hpp>

#include <string_view>

namespace StoredJson {

inline constexpr const char* kOutOfRange = "(a number beyond the range of int)";

// Parses `text`; throws nlohmann::json::exception when it is not JSON. Numbers outside the
// range of int come back as the text kOutOfRange.
nlohmann::json Parse(std::string_view text);

}  // namespace StoredJson
