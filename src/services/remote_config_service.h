#pragma once
// The stand-in of the remote configuration services: a configuration document fetched by the
// engine's web client from a configured address (http://127.0.0.1:... or file://...).
//
// The document is one JSON object of key -> value, each value a string, a number or a switch:
//   {"ad_opts": "banner_on=1;full_on=1", "show_inti_after_theme": 3, "getaudience": false}
// Values are kept as text (numbers in their shortest form, switches as "true"/"false"). A
// document that is not such an object (malformed, cut off, larger than the cap) is refused
// whole; a member of another type (object, array, null, a number out of range), an empty or
// overlong key or an overlong value is dropped on its own. Either is logged; what was in force
// stays in force.
//
// Values pass through three stages, as with a hosted remote configuration:
//   defaults  (SetDefaults)   answered for a key that has no active value;
//   fetched   (Fetch)         the document last received, waiting for Activate;
//   active    (Activate)      what GetValue answers.
// Fetch(cacheExpiry) answers from the last received document without asking the network while
// that document is younger than the expiry (the fetched document is kept in a cache file, so
// this holds across runs). A network fetch is throttled: at most `maxFetchesPerWindow` in any
// `throttleWindowSeconds`, and an answer of 429 throttles for `throttleSeconds`; a throttled
// fetch reports Throttled and its end time without asking. LoadCached() makes the cached
// document active whatever its age (a service that fell back on its last known values).
//
// Times are the engine's wall clock (engine::Now()). Everything runs on the frame-loop thread:
// completions come through the web client.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class WebClient;
}

namespace services {

struct RemoteConfigSettings {
    std::string url;                  // where the document is fetched from
    std::filesystem::path cacheFile;  // the last received document; empty: no cache
    double timeoutSeconds = 10.0;
    int maxFetchesPerWindow = 5;
    double throttleWindowSeconds = 3600.0;
    double throttleSeconds = 60.0;  // after an answer of 429
    std::size_t maxDocumentBytes = 256 * 1024;
    std::size_t maxKeyLength = 128;
    std::size_t maxValueLength = 8 * 1024;
};

enum class FetchStatus { Success, Failure, Throttled, Pending };
const char* ToString(FetchStatus status);

// Where a value came from.
enum class ValueSource { Static, Default, Remote };

// A value as the service answers it. The typed reads throw std::invalid_argument for text that
// is not of that type, as the hosted service does.
struct ConfigValue {
    std::string text;
    ValueSource source = ValueSource::Static;

    std::string StringValue() const { return text; }
    // "" reads as 0.
    double DoubleValue() const;
    // "1", "true", "t", "yes", "y", "on" are true; "0", "false", "f", "no", "n", "off", "" false.
    bool BooleanValue() const;
};

// A parsed document: its accepted values, or nothing when it was refused.
using ConfigValues = std::map<std::string, std::string>;
std::optional<ConfigValues> ParseConfigDocument(const std::string& text,
                                                const RemoteConfigSettings& limits,
                                                const std::string& origin);

class RemoteConfigService {
public:
    using FetchDone = std::function<void(FetchStatus)>;

    // `web` (not owned) must outlive the service. Reads the cache file, if any.
    RemoteConfigService(RemoteConfigSettings settings, engine::WebClient& web);
    ~RemoteConfigService();
    RemoteConfigService(const RemoteConfigService&) = delete;
    RemoteConfigService& operator=(const RemoteConfigService&) = delete;

    void SetDefaults(ConfigValues defaults) { defaults_ = std::move(defaults); }
    // Completes on the frame loop (never inside the call).
    void Fetch(double cacheExpirySeconds, FetchDone done);
    // The fetched values become the active ones; true when that changed them.
    bool Activate();
    // The cached document, whatever its age, becomes the active values; false without one.
    bool LoadCached();

    FetchStatus LastFetchStatus() const { return lastStatus_; }
    int64_t LastFetchTime() const { return lastFetchTime_; }  // unix seconds; 0: never
    int64_t ThrottleEndTime() const { return throttleEnd_; }  // unix seconds
    bool HasCache() const { return cache_.has_value(); }

    // Keys of the active values and the defaults, sorted.
    std::vector<std::string> Keys() const;
    ConfigValue GetValue(const std::string& key) const;
    // Keys that hold an active (fetched and activated) value.
    int ActiveCount() const { return static_cast<int>(active_.size()); }

    // Told the number of active keys whenever Activate or LoadCached changed them.
    void AddUpdatedListener(std::function<void(int keys)> listener);

    // Requests sent to the network so far (the record tests read).
    int NetworkFetches() const { return networkFetches_; }

private:
    struct Cached {
        int64_t fetchTime = 0;
        ConfigValues values;
    };
    void Complete(FetchStatus status, FetchDone done);
    void ReadCache();
    void WriteCache() const;
    void Updated();

    RemoteConfigSettings settings_;
    engine::WebClient& web_;
    ConfigValues defaults_;
    std::optional<ConfigValues> fetched_;
    ConfigValues active_;
    std::optional<Cached> cache_;
    std::vector<int64_t> fetchTimes_;  // network fetches inside the throttle window
    std::vector<std::function<void(int)>> listeners_;
    FetchStatus lastStatus_ = FetchStatus::Pending;
    int64_t lastFetchTime_ = 0;
    int64_t throttleEnd_ = 0;
    bool inFlight_ = false;
    int networkFetches_ = 0;
    // Cleared when the service goes, so a late completion is dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The engine's remote settings service on top of a remote configuration service: Start() fetches
// once; when the network fails it falls back on the cached document. Readers ask for the number
// of keys and typed values; "updated" tells the number of keys.
class EngineRemoteSettings {
public:
    explicit EngineRemoteSettings(RemoteConfigService& service) : service_(service) {}
    void Start();
    int GetCount() const { return service_.ActiveCount(); }
    // Typed reads: 0, false or "" for a missing key or text of another type.
    float GetFloat(const std::string& key) const;
    bool GetBool(const std::string& key) const;
    std::string GetString(const std::string& key) const;
    void AddUpdatedListener(std::function<void(int keys)> listener) {
        service_.AddUpdatedListener(std::move(listener));
    }

private:
    RemoteConfigService& service_;
    bool started_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~EngineRemoteSettings() { *alive_ = false; }
    EngineRemoteSettings(const EngineRemoteSettings&) = delete;
    EngineRemoteSettings& operator=(const EngineRemoteSettings&) = delete;
};

}  // namespace services
