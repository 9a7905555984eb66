/*
 * Turns a JSON document into ad network settings by starting from the built-in values and
 * overwriting only the fields that pass a type and range check. Load checks the file's size, reads
 * it whole and hands the text to Parse, which walks the document through a small Reader. Rejected
 * fields are collected as "path: reason" texts instead of stopping the parse, and Load logs them
 * at the end. No state is kept between calls.
 */
#include "services/ad_network_settings.h"

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace services {

namespace {

// Checked before the file is read, so an oversized file never reaches memory. A file of exactly
// 262144 bytes still passes.
constexpr std::uintmax_t kMaxFileBytes = 256 * 1024;
// Ten minutes, the upper limit for both `latency_ms` and `timeout_ms`.
constexpr int kMaxLatencyMs = 10 * 60 * 1000;
constexpr int kMaxEventThreads = 16;
constexpr size_t kMaxListItems = 1000;

using Json = nlohmann::json;

// Checked field access. Each method leaves `out` untouched when the key is absent or its value is
// rejected, so the caller must have put the default there first. `problems` may be null;
// rejections are then silent.
struct Reader {
    std::vector<std::string>* problems;
    void Problem(const std::string& where, const char* what) {
        if (problems) problems->push_back(where + ": " + what);
    }
    // A number within [lo, hi]; anything else keeps `out`.
    void Number(const Json& obj, const char* key, const std::string& where, double lo, double hi,
                double& out) {
        // Must come before the lookup: operator[] on a const Json has undefined behaviour for a
        // missing key.
        if (!obj.contains(key)) return;
        const Json& v = obj[key];
        if (!v.is_number() || !std::isfinite(v.get<double>())) {
            Problem(where + "." + key, "not a number");
            return;
        }
        const double d = v.get<double>();
        // Both bounds are inclusive, and a value outside them is rejected, not clamped: a
        // `fill_rate` of 1.5 leaves the default 1.0 in place.
        if (d < lo || d > hi) {
            Problem(where + "." + key, "out of range");
            return;
        }
        out = d;
    }
    void Int(const Json& obj, const char* key, const std::string& where, int lo, int hi, int& out) {
        // Seeded with the current value, so a rejected or absent key writes the same number back.
        // An accepted fraction is cut toward zero: 2.9 becomes 2.
        double d = out;
        Number(obj, key, where, lo, hi, d);
        out = static_cast<int>(d);
    }
    void String(const Json& obj, const char* key, const std::string& where, std::string& out) {
        if (!obj.contains(key)) return;
        if (!obj[key].is_string()) {
            Problem(where + "." + key, "not a string");
            return;
        }
        out = obj[key].get<std::string>();
    }
    void Bool(const Json& obj, const char* key, const std::string& where, bool& out) {
        if (!obj.contains(key)) return;
        if (!obj[key].is_boolean()) {
            Problem(where + "." + key, "not true or false");
            return;
        }
        out = obj[key].get<bool>();
    }
    void Ints(const Json& obj, const char* key, const std::string& where, std::vector<int>& out) {
        if (!obj.contains(key)) return;
        const Json& v = obj[key];
        if (!v.is_array() || v.size() > kMaxListItems) {
            Problem(where + "." + key, "not a list of request numbers");
            return;
        }
        // Filled apart from `out` so that one bad item rejects the whole list: [3, 0] keeps the
        // previous list instead of leaving just the 3.
        std::vector<int> list;
        for (const Json& item : v) {
            if (!item.is_number_integer() || item.get<int64_t>() < 1 ||
                item.get<int64_t>() > 1'000'000'000) {
                Problem(where + "." + key, "not a list of request numbers");
                return;
            }
            // The limit of 1'000'000'000 above fits a 32-bit int, so this cast loses nothing.
            list.push_back(static_cast<int>(item.get<int64_t>()));
        }
        out = std::move(list);
    }
    void Strings(const Json& obj, const char* key, const std::string& where,
                 std::vector<std::string>& out) {
        if (!obj.contains(key)) return;
        const Json& v = obj[key];
        if (!v.is_array() || v.size() > kMaxListItems ||
            !std::all_of(v.begin(), v.end(), [](const Json& s) { return s.is_string(); })) {
            Problem(where + "." + key, "not a list of texts");
            return;
        }
        out = v.get<std::vector<std::string>>();
    }
};

}  // namespace

// These names are also the keys Parse looks up under "formats", so changing one changes the
// configuration format.
const char* AdFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Banner: return "banner";
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::RewardedVideo: return "rewarded_video";
        case AdFormat::AppOpen: return "app_open";
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return "unknown";
}

AdNetworkSettings AdNetworkSettings::Parse(const std::string& text,
                                           std::vector<std::string>* problems) {
    AdNetworkSettings s;
    Reader r{problems};
    Json doc;
    try {
        // The catch takes std::exception because the library reports more than syntax errors here:
        // a number too large for a double, such as 1e999, throws its out_of_range type.
        doc = Json::parse(text);
    } catch (const std::exception& e) {
        r.Problem("document", "not JSON");
        return s;
    }
    if (!doc.is_object()) {
        r.Problem("document", "not an object");
        return s;
    }
    r.String(doc, "app_key", "", s.appKey);
    r.String(doc, "currency", "", s.currency);
    r.String(doc, "network", "", s.networkName);
    r.Number(doc, "interstitial_seconds", "", 0.0, 600.0, s.interstitialSeconds);
    r.Number(doc, "rewarded_seconds", "", 0.0, 600.0, s.rewardedSeconds);
    if (doc.contains("formats")) {
        if (!doc["formats"].is_object()) {
            r.Problem("formats", "not an object");
        } else {
            // Relies on the AdFormat values running from 0 to kAdFormatCount - 1, as the index
            // serves both as enum value and as position in `formats`.
            for (int i = 0; i < kAdFormatCount; ++i) {
                const char* name = AdFormatName(static_cast<AdFormat>(i));
                if (!doc["formats"].contains(name)) continue;
                const Json& f = doc["formats"][name];
                const std::string where = std::string("formats.") + name;
                if (!f.is_object()) {
                    r.Problem(where, "not an object");
                    // Gives up on this format alone; the remaining ones are still read.
                    continue;
                }
                AdFormatSettings& out = s.formats[static_cast<size_t>(i)];
                r.Number(f, "fill_rate", where, 0.0, 1.0, out.fillRate);
                r.Int(f, "latency_ms", where, 0, kMaxLatencyMs, out.loadLatencyMs);
                r.Number(f, "revenue", where, 0.0, 1000.0, out.revenue);
                r.Strings(f, "units", where, out.units);
            }
        }
    }
    if (doc.contains("faults")) {
        const Json& f = doc["faults"];
        if (!f.is_object()) {
            r.Problem("faults", "not an object");
        } else {
            r.Ints(f, "fail_requests", "faults", s.faults.failRequests);
            r.Ints(f, "timeout_requests", "faults", s.faults.timeoutRequests);
            r.Int(f, "timeout_ms", "faults", 0, kMaxLatencyMs, s.faults.timeoutMs);
            r.Bool(f, "out_of_order", "faults", s.faults.outOfOrder);
            r.Bool(f, "duplicate_events", "faults", s.faults.duplicateEvents);
            r.Int(f, "event_threads", "faults", 1, kMaxEventThreads, s.faults.eventThreads);
            // Goes through a double because the upper half of the uint32_t range does not fit the
            // int that Int works with. A double holds each 32-bit integer exactly, and the range
            // check keeps the cast back defined.
            double seed = s.faults.seed;
            r.Number(f, "seed", "faults", 0, 4294967295.0, seed);
            s.faults.seed = static_cast<uint32_t>(seed);
        }
    }
    return s;
}

AdNetworkSettings AdNetworkSettings::Load(const std::filesystem::path& file) {
    // The error_code overload reports a missing file through `ec` instead of throwing.
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        spdlog::warn("[ad network] no settings at {} ({}); built-in settings", file.string(),
                     ec.message());
        return {};
    }
    if (size > kMaxFileBytes) {
        spdlog::warn(
            "[ad network] settings file {} is {} bytes, over the {} allowed; built-in "
            "settings",
            file.string(), size, kMaxFileBytes);
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<std::string> problems;
    // If the file could not be opened or is empty, the text is empty too; Parse then reports "not
    // JSON" and returns the defaults.
    AdNetworkSettings s = Parse(text.str(), &problems);
    for (const std::string& p : problems)
        spdlog::warn("[ad network] settings {}: {} (built-in value kept)", file.string(), p);
    return s;
}

}  // namespace services
