#include "foundation/stored_json.h"

#include <cmath>
#include <limits>
#include <stdexcept>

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
        if (!inRange) throw std::out_of_range("a number beyond the range of a stored value");
        return true;
    };
    return nlohmann::json::parse(text, check);
}

}  // namespace StoredJson
