#pragma once
// The ad library's configuration with the stand-in of the remote configuration services behind
// it, and the narrow view of it that the table reads.
//
// The services' settings come from the assets' "services/remote_config.json": the document's
// address ("{assets}" stands for the assets folder), the cache file in the data folder, the
// request timeout, the throttle and the document size cap. A setting that is missing or of the
// wrong kind keeps its built-in value, with a warning.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "ads/ad_config.h"
#include "play/remote_config.h"
#include "services/remote_config_service.h"

namespace app {

// The settings file read as described above.
services::RemoteConfigSettings ReadRemoteConfigSettings(const std::filesystem::path& assetsDir,
                                                        const std::filesystem::path& dataDir);

class AdConfigSetup : public IRemoteConfig {
public:
    // `web` (not owned) must outlive this object.
    AdConfigSetup(services::RemoteConfigSettings settings, engine::WebClient& web);

    // The configuration's candidates in their order: the shipped file, the engine's settings
    // (started here when they are the chosen kind) and, with `firebaseReady`, the hosted
    // configuration. The ad bootstrap starts AdConfig with them once the library settings have
    // chosen the kind.
    KX::AdConfig::Remotes Providers(bool firebaseReady);

    bool IsReady() const override;
    std::string GetString(std::string_view key, std::string_view defaultValue) const override;
    bool GetBool(std::string_view key, bool defaultValue) const override;

    services::RemoteConfigService& service() { return *service_; }

private:
    std::unique_ptr<services::RemoteConfigService> service_;
    std::unique_ptr<services::EngineRemoteSettings> engineSettings_;
};

}  // namespace app
