/*
 * Passes typed reads through to the settings service, behind a flag that Ready refreshes from the
 * service's key count.
 */
#include "ads/engine_remote_config.h"

#include <memory>

#include "foundation/kx_log.h"
#include "services/remote_config_service.h"

namespace KX {

void EngineRemoteConfig::Init() {
    if (subscribed_) return;
    subscribed_ = true;
    settings_.AddUpdatedListener(
        [](int keys) { KXLog::Info("EngineRemoteConfig updated, keys count: {}", keys); });
}

bool EngineRemoteConfig::Ready() {
    // The reads below test this stored flag, not the count, so they answer 0, false or "" until
    // Ready has seen a key.
    ready_ = settings_.GetCount() > 0;
    return ready_;
}

double EngineRemoteConfig::DoubleValue(const std::string& key) {
    return ready_ ? static_cast<double>(settings_.GetFloat(key)) : 0.0;
}

bool EngineRemoteConfig::BoolValue(const std::string& key) {
    return ready_ && settings_.GetBool(key);
}

std::string EngineRemoteConfig::StringValue(const std::string& key) {
    return ready_ ? settings_.GetString(key) : std::string();
}

}  // namespace KX
