/*
 * Fetches a JSON document of settings through the web client, checks it and answers typed reads
 * from it. An accepted document waits in fetched_, with a copy in cache_ and the cache file, until
 * Activate moves it into active_; GetValue looks there first, then in defaults_. LoadCached skips
 * the waiting stage and copies cache_ straight into active_. Callbacks share an alive_ flag with
 * their object, because they may run after it is gone. EngineRemoteSettings starts one fetch and
 * turns unreadable text into 0 or false where ConfigValue would throw.
 */
#include "services/remote_config_service.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "engine/engine.h"
#include "engine/wall_clock.h"
#include "engine/web.h"

namespace services {

namespace {

constexpr const char* kTag = "[RemoteConfigService] ";

int64_t Now() { return engine::Now().UnixSeconds(); }

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A whole-text finite number; nullopt otherwise.
std::optional<double> ParseNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // from_chars takes a leading minus but no plus, so "+5" is readable only once the plus is
    // removed.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses text with a tail, such as "12abc". The finite check is needed because
    // from_chars also reads "inf" and "nan".
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The text form of one document member, or nullopt when it is not a value we keep.
std::optional<std::string> TextOf(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::string: return value.get<std::string>();
        case nlohmann::json::value_t::boolean: return value.get<bool>() ? "true" : "false";
        case nlohmann::json::value_t::number_integer: return std::to_string(value.get<int64_t>());
        case nlohmann::json::value_t::number_unsigned: return std::to_string(value.get<uint64_t>());
        case nlohmann::json::value_t::number_float: {
            const double number = value.get<double>();
            if (!std::isfinite(number)) return std::nullopt;
            // dump() writes the shortest text that reads back as the same number: 0.1 stays "0.1",
            // where std::to_string would give "0.100000".
            return value.dump();
        }
        default: return std::nullopt;
    }
}

}  // namespace

const char* ToString(FetchStatus status) {
    switch (status) {
        case FetchStatus::Success: return "Success";
        case FetchStatus::Failure: return "Failure";
        case FetchStatus::Throttled: return "Throttled";
        case FetchStatus::Pending: return "Pending";
    }
    return "Failure";
}

double ConfigValue::DoubleValue() const {
    // ParseNumber refuses empty text, so the reading of "" as 0 has to come first. Text of spaces
    // alone still throws.
    if (text.empty()) return 0.0;
    if (const auto number = ParseNumber(text)) return *number;
    throw std::invalid_argument("\"" + text.substr(0, 40) + "\" is not a number");
}

bool ConfigValue::BooleanValue() const {
    static const std::set<std::string> kTrue{"1", "true", "t", "yes", "y", "on"};
    static const std::set<std::string> kFalse{"0", "false", "f", "no", "n", "off", ""};
    // Case is ignored but spaces are not trimmed: "TRUE" is true, while " true" is in neither set
    // and throws.
    const std::string lower = Lower(text);
    if (kTrue.count(lower)) return true;
    if (kFalse.count(lower)) return false;
    throw std::invalid_argument("\"" + text.substr(0, 40) + "\" is not a switch");
}

// Checks fetched and cached documents alike; origin only tells the log which one it was. A fault
// in the document as a whole returns nullopt, while a bad member is skipped and the rest kept, so
// an object whose members were all dropped still gives an empty map, not a refusal.
std::optional<ConfigValues> ParseConfigDocument(const std::string& text,
                                                const RemoteConfigSettings& limits,
                                                const std::string& origin) {
    // Measured in bytes and before parsing, so an oversized text costs no parse.
    if (text.size() > limits.maxDocumentBytes) {
        spdlog::error("{}{}: the document holds {} bytes, more than the {} allowed; ignored", kTag,
                      origin, text.size(), limits.maxDocumentBytes);
        return std::nullopt;
    }
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        spdlog::error("{}{}: the document is not readable JSON ({}); ignored", kTag, origin,
                      e.what());
        return std::nullopt;
    }
    if (!document.is_object()) {
        spdlog::error("{}{}: the document is not a JSON object; ignored", kTag, origin);
        return std::nullopt;
    }
    ConfigValues values;
    int dropped = 0;
    for (const auto& [key, value] : document.items()) {
        const std::optional<std::string> textValue = TextOf(value);
        if (key.empty() || key.size() > limits.maxKeyLength || !textValue ||
            textValue->size() > limits.maxValueLength) {
            // Only the first five dropped members get a line of their own; with seven dropped, the
            // log holds five such lines and then one with the total, 7.
            if (++dropped <= 5)
                spdlog::warn(
                    "{}{}: member \"{}\" ({}) is not a value this configuration takes; "
                    "dropped",
                    kTag, origin, key.substr(0, 40), value.type_name());
            continue;
        }
        values[key] = *textValue;
    }
    if (dropped > 5) spdlog::warn("{}{}: {} members dropped in all", kTag, origin, dropped);
    return values;
}

RemoteConfigService::RemoteConfigService(RemoteConfigSettings settings, engine::WebClient& web)
    : settings_(std::move(settings)), web_(web) {
    ReadCache();
}

RemoteConfigService::~RemoteConfigService() { *alive_ = false; }

// Delivers results that are known without a request. With a current engine, done is posted and
// runs only if the service still exists by then; without one, it runs before this returns.
void RemoteConfigService::Complete(FetchStatus status, FetchDone done) {
    lastStatus_ = status;
    if (!done) return;
    if (engine::HasCurrent()) {
        engine::Current().Post([alive = alive_, status, done = std::move(done)] {
            if (*alive) done(status);
        });
    } else {
        done(status);
    }
}

// The checks run in order: a fetch in flight, a fresh cache, the throttle, a missing address. A
// fresh cache therefore answers even while throttled, and only a request really sent counts
// against the window.
void RemoteConfigService::Fetch(double cacheExpirySeconds, FetchDone done) {
    const int64_t now = Now();
    if (inFlight_) {
        // This caller hears Pending and nothing more; the final result goes only to the done of
        // the fetch in flight.
        if (done) Complete(FetchStatus::Pending, std::move(done));
        return;
    }
    // An expiry of 0 always passes this by. With a document received at 1000 and an expiry of 600,
    // a call at 1599 is answered from the cache and one at 1600 is not.
    if (cache_ && cacheExpirySeconds > 0 &&
        static_cast<double>(now - cache_->fetchTime) < cacheExpirySeconds) {
        spdlog::info("{}the document received {} s ago is still fresh; no request sent", kTag,
                     now - cache_->fetchTime);
        // The cached values only become the waiting ones here; Activate is still needed before
        // GetValue answers them.
        fetched_ = cache_->values;
        lastFetchTime_ = cache_->fetchTime;
        Complete(FetchStatus::Success, std::move(done));
        return;
    }
    const double window = settings_.throttleWindowSeconds;
    fetchTimes_.erase(
        std::remove_if(fetchTimes_.begin(), fetchTimes_.end(),
                       [&](int64_t t) { return static_cast<double>(now - t) >= window; }),
        fetchTimes_.end());
    // The oldest fetch left in the window decides when the next may go. With 5 allowed per 3600 s
    // and the oldest at 1000, a sixth try at 2000 is throttled until 4600, when that entry drops
    // out. The max keeps a later end set by a 429 answer.
    if (static_cast<int>(fetchTimes_.size()) >= settings_.maxFetchesPerWindow)
        throttleEnd_ = std::max<int64_t>(
            throttleEnd_, fetchTimes_.front() + static_cast<int64_t>(std::ceil(window)));
    if (now < throttleEnd_) {
        spdlog::warn("{}fetch throttled until {}", kTag, throttleEnd_);
        Complete(FetchStatus::Throttled, std::move(done));
        return;
    }
    if (settings_.url.empty()) {
        spdlog::warn("{}no address is configured; nothing fetched", kTag);
        Complete(FetchStatus::Failure, std::move(done));
        return;
    }
    fetchTimes_.push_back(now);
    ++networkFetches_;
    // Set before Get is called, so the completion's own changes to these fields come last whenever
    // it runs.
    inFlight_ = true;
    lastStatus_ = FetchStatus::Pending;
    web_.Get(
        settings_.url,
        [this, alive = alive_, done = std::move(done)](const engine::WebResponse& response) {
            // Must stay ahead of any use of a member, since this may already be destroyed.
            if (!*alive) return;
            // Cleared for every outcome and before done runs, so done may start another fetch.
            inFlight_ = false;
            FetchStatus status = FetchStatus::Failure;
            if (response.status == 429) {
                throttleEnd_ = Now() + static_cast<int64_t>(std::ceil(settings_.throttleSeconds));
                spdlog::warn("{}the server asks to wait; fetch throttled until {}", kTag,
                             throttleEnd_);
                status = FetchStatus::Throttled;
            } else if (!response.ok()) {
                spdlog::warn("{}fetch failed: {}", kTag,
                             response.error.empty() ? "status " + std::to_string(response.status)
                                                    : response.error);
            } else if (auto values = ParseConfigDocument(response.body, settings_, "fetch")) {
                fetched_ = std::move(*values);
                lastFetchTime_ = Now();
                // The cache takes its own copy, because Activate later moves the values out of
                // fetched_. A failed or refused answer leaves both as they were.
                cache_ = Cached{lastFetchTime_, *fetched_};
                WriteCache();
                status = FetchStatus::Success;
            }
            lastStatus_ = status;
            if (done) done(status);
        },
        // A longer document is refused anyway: the transfer stops as soon as it is over the cap.
        settings_.timeoutSeconds, settings_.maxDocumentBytes);
}

// Replaces the active values whole rather than merging: a key absent from the new document falls
// back to its default. False means either that nothing was waiting or that the values were equal.
bool RemoteConfigService::Activate() {
    if (!fetched_) return false;
    const bool changed = *fetched_ != active_;
    active_ = std::move(*fetched_);
    // Moving from the optional's content leaves it engaged, so without the reset a second Activate
    // would take the moved-from map as a new document.
    fetched_.reset();
    if (changed) Updated();
    return changed;
}

bool RemoteConfigService::LoadCached() {
    if (!cache_) return false;
    if (cache_->values != active_) {
        active_ = cache_->values;
        Updated();
    }
    return true;
}

void RemoteConfigService::Updated() {
    // Iterates over a copy so that a listener may add another one; it is first told at the next
    // update.
    const auto listeners = listeners_;
    for (const auto& listener : listeners) listener(ActiveCount());
}

void RemoteConfigService::AddUpdatedListener(std::function<void(int keys)> listener) {
    if (listener) listeners_.push_back(std::move(listener));
}

std::vector<std::string> RemoteConfigService::Keys() const {
    // The set gives the sorted order and lists a key once when it has both an active value and a
    // default.
    std::set<std::string> keys;
    for (const auto& [key, value] : active_) keys.insert(key);
    for (const auto& [key, value] : defaults_) keys.insert(key);
    return {keys.begin(), keys.end()};
}

ConfigValue RemoteConfigService::GetValue(const std::string& key) const {
    if (const auto it = active_.find(key); it != active_.end())
        return {it->second, ValueSource::Remote};
    if (const auto it = defaults_.find(key); it != defaults_.end())
        return {it->second, ValueSource::Default};
    // An unknown key gives empty text with source Static, which reads as 0, false or "".
    return {};
}

void RemoteConfigService::ReadCache() {
    if (settings_.cacheFile.empty()) return;
    std::ifstream in(settings_.cacheFile, std::ios::binary);
    if (!in) return;
    std::string text;
    // The file wraps the values with a fetch time, so it may be longer than the document was. The
    // default of 262144 bytes gives a cap of 524544; reading one byte beyond shows that a file is
    // too large without loading it all.
    const std::size_t cap = settings_.maxDocumentBytes * 2 + 256;
    text.resize(cap + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > cap) {
        spdlog::error("{}the cache file {} is too large; ignored", kTag,
                      settings_.cacheFile.string());
        return;
    }
    try {
        const nlohmann::json cache = nlohmann::json::parse(text);
        const int64_t fetchTime = cache.at("fetchTime").get<int64_t>();
        RemoteConfigSettings limits = settings_;
        limits.maxDocumentBytes = cap;
        // Written out and parsed again so that cached values meet the current key and value
        // limits; only the byte limit is raised, to the cap above.
        auto values = ParseConfigDocument(cache.at("values").dump(), limits, "cache");
        if (!values) return;
        cache_ = Cached{fetchTime, std::move(*values)};
    } catch (const std::exception& e) {
        spdlog::error("{}the cache file {} is damaged ({}); ignored", kTag,
                      settings_.cacheFile.string(), e.what());
    }
}

void RemoteConfigService::WriteCache() const {
    if (settings_.cacheFile.empty() || !cache_) return;
    const nlohmann::json cache{{"fetchTime", cache_->fetchTime}, {"values", cache_->values}};
    std::error_code ec;
    std::filesystem::create_directories(settings_.cacheFile.parent_path(), ec);
    // The text goes to a neighbouring file that then takes the real name, so a failed write leaves
    // the previous cache in place. The inner block closes the stream before the rename.
    const std::filesystem::path temp = settings_.cacheFile.string() + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << cache.dump();
        if (!out) {
            spdlog::warn("{}cannot write the cache file {}", kTag, temp.string());
            return;
        }
    }
    std::filesystem::rename(temp, settings_.cacheFile, ec);
    if (ec) spdlog::warn("{}cannot replace the cache file: {}", kTag, ec.message());
}

// ---- EngineRemoteSettings

void EngineRemoteSettings::Start() {
    if (started_) return;
    started_ = true;
    // Expiry 0 asks for a new document even when the cached one is fresh. Any status but Success,
    // Throttled and Pending included, falls back on the cache.
    service_.Fetch(0, [this, alive = alive_](FetchStatus status) {
        if (!*alive) return;
        if (status == FetchStatus::Success) {
            service_.Activate();
        } else if (service_.LoadCached()) {
            spdlog::info("{}fetch {}: the last received values are used", kTag, ToString(status));
        }
    });
}

float EngineRemoteSettings::GetFloat(const std::string& key) const {
    const std::optional<double> number = ParseNumber(service_.GetValue(key).text);
    // The range is checked first because converting a double beyond float's range is undefined;
    // "1e39" gives 0.
    if (!number || std::fabs(*number) > std::numeric_limits<float>::max()) return 0.0f;
    return static_cast<float>(*number);
}

bool EngineRemoteSettings::GetBool(const std::string& key) const {
    try {
        return service_.GetValue(key).BooleanValue();
    } catch (const std::invalid_argument&) {
        return false;
    }
}

std::string EngineRemoteSettings::GetString(const std::string& key) const {
    return service_.GetValue(key).text;
}

}  // namespace services
