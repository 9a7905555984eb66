/*
 * Takes a remote configuration from shipped defaults to fetched values in one chain: Init checks
 * the gate and loads the defaults, a deferred step copies the service's keys and starts the fetch,
 * and FetchComplete activates the result and sets ready_. Values are read from two places:
 * GetValue uses the copy in keys_, while the typed reads ask the service. RebuildKeys refreshes
 * that copy, so it has to follow each change to the service's values.
 */
#include "ads/firebase_remote_config.h"

#include "ads/default_config.h"
#include "engine/engine.h"
#include "foundation/kx_log.h"
#include "presentation/res_manager.h"

namespace KX {

FirebaseRemoteConfig::FirebaseRemoteConfig(services::RemoteConfigService& service,
                                           std::function<bool()> firebaseReady)
    : service_(service), firebaseReady_(std::move(firebaseReady)) {}

// Callbacks still waiting share ownership of this flag, so they can read it after the object is
// gone and return before touching a member.
FirebaseRemoteConfig::~FirebaseRemoteConfig() { *alive_ = false; }

void FirebaseRemoteConfig::Init() {
    if (!firebaseReady_ || !firebaseReady_()) return;
    LoadDefaults();
    // Setting the defaults completes on the frame loop; the fetch starts from there.
    auto proceed = [this, alive = alive_] {
        if (!*alive) return;
        RebuildKeys();
        FetchDataAsync();
    };
    // Without a current engine there is no loop to post to, so the step runs at once, inside Init.
    if (engine::HasCurrent()) engine::Current().Post(proceed);
    else proceed();
}

void FirebaseRemoteConfig::LoadDefaults() {
    services::ConfigValues defaults;
    const std::optional<std::string> text = ResManager::ReadTextFile(DefaultConfig::kAssetPath);
    if (text && text->size() <= DefaultConfig::kMaxFileBytes) {
        for (DefaultLine& line : ParseDefaultFile(*text, "LoadDefaults default line : ")) {
            // The count test keeps the first usable line of a key, where DefaultConfig's map keeps
            // the last: "k,,1" then "k,,2" gives "1" here and "2" there. A line with an empty
            // value does not claim its key, so a later one can still set it.
            if (line.key.empty() || line.value.empty() || defaults.count(line.key)) continue;
            KXLog::Debug("LoadDefaults init key: {}, val: {}", line.key, line.value);
            defaults.emplace(std::move(line.key), std::move(line.value));
        }
    }
    service_.SetDefaults(std::move(defaults));
}

void FirebaseRemoteConfig::FetchDataAsync() {
    KXLog::Info("Fetching emoteConfig data... fetchDataCache = 01:00:00");
    service_.Fetch(kFetchCacheSeconds, [this, alive = alive_](services::FetchStatus status) {
        if (*alive) FetchComplete(status);
    });
}

void FirebaseRemoteConfig::FetchComplete(services::FetchStatus status) {
    using services::FetchStatus;
    // The task itself: a failure or a throttle ends it with an error; it is never cancelled.
    KXLog::Info("{}", status == FetchStatus::Success ? " Fetch completed successfully!"
                                                     : " Fetch encountered an error.");
    // The branch follows the service's own record, not the status passed in. The cases other than
    // Success leave ready_ as it was, so values from an earlier success stay readable.
    switch (service_.LastFetchStatus()) {
        case FetchStatus::Success: {
            const bool activated = service_.Activate();
            KXLog::Info(" Remote data loaded and ready (last fetch time {}).",
                        service_.LastFetchTime());
            KXLog::Info(" , ActivateFetched = {}", activated);
            ready_ = true;
            // This has to come after Activate, since fetched values take effect only on
            // activation.
            RebuildKeys();
            KXLog::Info("FirebaseRemoteConfig Fetch Complete");
            break;
        }
        case FetchStatus::Throttled:
            KXLog::Warning(" Fetch throttled until {}", service_.ThrottleEndTime());
            break;
        case FetchStatus::Failure: KXLog::Warning(" Fetch failed for unknown reason"); break;
        case FetchStatus::Pending: KXLog::Info(" Latest Fetch call still pending."); break;
    }
}

// Adds and overwrites but never removes: a key the service stops listing keeps its last value in
// keys_, and HasKey still answers true for it.
void FirebaseRemoteConfig::RebuildKeys() {
    for (const std::string& key : service_.Keys()) {
        services::ConfigValue value = service_.GetValue(key);
        const auto it = keys_.find(key);
        if (it != keys_.end()) {
            KXLog::Debug("FirebaseRemoteConfig Update key: {}", key);
            it->second = std::move(value);
        } else {
            KXLog::Debug("FirebaseRemoteConfig Add New key: {}", key);
            keys_.emplace(key, std::move(value));
        }
    }
}

std::string FirebaseRemoteConfig::GetValue(const std::string& key) {
    if (!ready_) return "";
    const auto it = keys_.find(key);
    return it == keys_.end() ? std::string() : it->second.StringValue();
}

double FirebaseRemoteConfig::DoubleValue(const std::string& key) {
    return ready_ ? service_.GetValue(key).DoubleValue() : 0.0;
}

bool FirebaseRemoteConfig::BoolValue(const std::string& key) {
    return ready_ && service_.GetValue(key).BooleanValue();
}

std::string FirebaseRemoteConfig::StringValue(const std::string& key) {
    return ready_ ? service_.GetValue(key).StringValue() : std::string();
}

}  // namespace KX
