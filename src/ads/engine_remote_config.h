#pragma once
// EngineRemoteConfig: the provider over the engine's remote settings service. Ready once the
// service holds at least one key; typed reads answer the service's values while ready, else 0,
// false or "".

#include <string>

#include "ads/remote_config_provider.h"

namespace services {
class EngineRemoteSettings;
}

namespace KX {

class EngineRemoteConfig : public RemoteConfigProvider {
public:
    // `settings` (not owned) must outlive the provider.
    explicit EngineRemoteConfig(services::EngineRemoteSettings& settings) : settings_(settings) {}

    // The first call subscribes to the service's "updated" notice (which only logs).
    void Init() override;
    bool Ready() override;
    RemoteMode GetMode() override { return RemoteMode::Engine; }
    std::string GetValue(const std::string& key) override { return StringValue(key); }
    double DoubleValue(const std::string& key) override;
    bool BoolValue(const std::string& key) override;
    std::string StringValue(const std::string& key) override;

private:
    services::EngineRemoteSettings& settings_;
    bool subscribed_ = false;
    bool ready_ = false;
};

}  // namespace KX
