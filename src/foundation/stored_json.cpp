#include "foundation/stored_json.h"

#include <cmath>
#include <limits>

namespace StoredJson {

nlohmann::json Parse(std::string_view text) {
    constexpr auto kLow = static_cast<double>(std::numeric_limits<int>::min());
    constexpr auto kHigh = static_cast<double>(std::numeric_limits<int>::max());
    const nlohmann::json::parser_callback_t check = [](int, nlohmann::json::parse_event_t event,
                                                       nlohmann::json& value) {
        if (event != nlohmann::json::parse_event_t::value) return true;
        bool inRange = true;
        if (value.is_number_float()) {
            const double v = value.get<double>();
            inRange = std::isfinite(v) && v >= kLow && v <= kHigh;
        } else if (value.is_number_unsigned()) {
            inRange = value.get<std::uint64_t>() <=
                      static_cast<std::uint64_t>(std::numeric_limits<int>::max());
        } else if (value.is_number_integer()) {
            const auto v = value.get<std::int64_t>();
            inRange = v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
        }
        // The number is kept out of every int field by putting text in its place: a reader
        // that wants a number then finds the wrong type and treats that field (and only the
        // part of the record the field belongs to) as damaged.
        if (!inRange) value = kOutOfRange;
        return true;
    };
    return nlohmann::json::parse(text, check);
}

}  // namespace StoredJson
