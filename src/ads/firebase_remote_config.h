#pragma once
// FirebaseRemoteConfig: the provider over the hosted remote configuration (defaults, fetch with
// a cache expiry, activate). Init hands the shipped file's lines to the service as defaults (the
// first line of a key wins; lines with an empty key or value are skipped), then fetches; a
// successful fetch is activated and makes the provider ready. A failed or throttled fetch leaves
// it not ready (AdConfig then falls back on the shipped file).
//
// Typed reads ask the service while ready (they throw for text of another type; AdConfig turns
// that into a warning); GetValue answers the text the provider stored for the key.

#include <functional>
#include <map>
#include <string>

#include "ads/remote_config_provider.h"
#include "services/remote_config_service.h"

namespace KX {

class FirebaseRemoteConfig : public RemoteConfigProvider {
public:
    // How long a received document answers without a new request.
    static constexpr double kFetchCacheSeconds = 3600.0;

    // `service` (not owned) must outlive the provider; `firebaseReady` is the ad bootstrap's
    // answer to whether Firebase is available (nothing is done without it).
    FirebaseRemoteConfig(services::RemoteConfigService& service,
                         std::function<bool()> firebaseReady);
    ~FirebaseRemoteConfig() override;

    void Init() override;
    bool Ready() override { return ready_; }
    RemoteMode GetMode() override { return RemoteMode::Firebase; }
    std::string GetValue(const std::string& key) override;
    double DoubleValue(const std::string& key) override;
    bool BoolValue(const std::string& key) override;
    std::string StringValue(const std::string& key) override;
    bool HasKey(const std::string& key) override { return keys_.count(key) > 0; }

private:
    void LoadDefaults();
    void FetchDataAsync();
    void FetchComplete(services::FetchStatus status);
    void RebuildKeys();

    services::RemoteConfigService& service_;
    std::function<bool()> firebaseReady_;
    std::map<std::string, services::ConfigValue> keys_;
    bool ready_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace KX
