/*
 * Builds the remote configuration settings from a JSON asset and puts the ad library's
 * configuration behind a small read interface. ReadRemoteConfigSettings starts from built-in
 * values and lets Take overwrite those for which the file has a usable value. AdConfigSetup owns a
 * service made from such settings, hands out the configuration candidates through Providers, and
 * answers GetString and GetBool from the AdConfig singleton, or with the caller's default until
 * that is ready.
 */
#include "app/ad_config_setup.h"

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "ads/ad_config.h"
#include "ads/default_config.h"
#include "ads/engine_remote_config.h"
#include "ads/firebase_remote_config.h"

namespace app {

namespace {

constexpr const char* kSettingsFile = "services/remote_config.json";
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

// Changes the field only when the value converts and passes the check; a throwing conversion and a
// refused value both end at the warning, while a missing name is silent. Callers spell out T
// because it can't be deduced from a lambda.
template <class T>
void Take(const nlohmann::json& json, const char* name, T& field, bool (*fits)(const T&)) {
    if (!json.contains(name)) return;
    try {
        T value = json.at(name).get<T>();
        if (fits(value)) {
            field = std::move(value);
            return;
        }
    } catch (const std::exception&) {}
    spdlog::warn("{}: \"{}\" is not a usable value; the built-in one is kept", kSettingsFile, name);
}

}  // namespace

services::RemoteConfigSettings ReadRemoteConfigSettings(const std::filesystem::path& assetsDir,
                                                        const std::filesystem::path& dataDir) {
    services::RemoteConfigSettings settings;
    std::string cacheName = "remote_config_cache.json";
    std::ifstream in(assetsDir / kSettingsFile, std::ios::binary);
    std::string text;
    if (in) {
        // Asks for one byte beyond the cap, so that a file over 65,536 bytes is told from one of
        // exactly that size without reading the rest.
        text.resize(kMaxSettingsBytes + 1);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
    }
    nlohmann::json json;
    // Reaching the end of a short file also fails the stream, so the text must be empty as well.
    // The JSON value then stays null, contains finds nothing in it, and the built-in values
    // remain.
    if (!in && text.empty()) {
        spdlog::warn("{} not found; the configuration comes from the shipped file only",
                     kSettingsFile);
    } else if (text.size() > kMaxSettingsBytes) {
        spdlog::warn("{} is too large; ignored", kSettingsFile);
    } else {
        try {
            json = nlohmann::json::parse(text);
            if (!json.is_object()) throw std::runtime_error("not an object");
        } catch (const std::exception& e) {
            spdlog::warn("{} is not readable ({}); ignored", kSettingsFile, e.what());
            json = nlohmann::json::object();
        }
    }
    Take<std::string>(json, "url", settings.url, [](const std::string&) { return true; });
    Take<std::string>(json, "cache_file", cacheName, [](const std::string& name) {
        // A plain file name inside the data folder.
        return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
    });
    Take<double>(json, "timeout_seconds", settings.timeoutSeconds,
                 [](const double& v) { return v > 0 && v <= 300; });
    Take<int>(json, "max_fetches_per_window", settings.maxFetchesPerWindow,
              [](const int& v) { return v > 0; });
    Take<double>(json, "throttle_window_seconds", settings.throttleWindowSeconds,
                 [](const double& v) { return v >= 0 && v <= 7 * 24 * 3600.0; });
    Take<double>(json, "throttle_seconds", settings.throttleSeconds,
                 [](const double& v) { return v >= 0 && v <= 7 * 24 * 3600.0; });
    // A negative number wraps to a huge size_t on conversion, so the upper bound refuses it.
    Take<std::size_t>(json, "max_document_bytes", settings.maxDocumentBytes,
                      [](const std::size_t& v) { return v > 0 && v <= 16u * 1024 * 1024; });
    const std::string marker = "{assets}";
    // Only the first marker is replaced, with an absolute path, so the address doesn't depend on
    // the working directory.
    if (const size_t at = settings.url.find(marker); at != std::string::npos)
        settings.url.replace(at, marker.size(),
                             std::filesystem::absolute(assetsDir).lexically_normal().string());
    settings.cacheFile = dataDir / cacheName;
    return settings;
}

// engineSettings_ is built on the service, so service_ must stay declared before it in the class.
AdConfigSetup::AdConfigSetup(services::RemoteConfigSettings settings, engine::WebClient& web)
    : service_(std::make_unique<services::RemoteConfigService>(std::move(settings), web)),
      engineSettings_(std::make_unique<services::EngineRemoteSettings>(*service_)) {}

KX::AdConfig::Remotes AdConfigSetup::Providers(bool firebaseReady) {
    // The mode is read at this moment, so it has to be chosen before the call.
    if (KX::AdConfig::REMOTECONFIG_MODE == KX::RemoteMode::Engine) engineSettings_->Start();
    KX::AdConfig::Remotes remotes = {std::make_shared<KX::DefaultConfig>(),
                                     std::make_shared<KX::EngineRemoteConfig>(*engineSettings_)};
    if (firebaseReady)
        remotes.push_back(
            std::make_shared<KX::FirebaseRemoteConfig>(*service_, [] { return true; }));
    return remotes;
}

// Exists is tested first, so Instance is reached only once the singleton has been created.
bool AdConfigSetup::IsReady() const {
    return KX::AdConfig::Exists() && KX::AdConfig::Instance()->ready;
}

std::string AdConfigSetup::GetString(std::string_view key, std::string_view defaultValue) const {
    if (!IsReady()) return std::string(defaultValue);
    return KX::AdConfig::Instance()->StringValue(std::string(key), std::string(defaultValue));
}

bool AdConfigSetup::GetBool(std::string_view key, bool defaultValue) const {
    if (!IsReady()) return defaultValue;
    return KX::AdConfig::Instance()->BoolValue(std::string(key), defaultValue);
}

}  // namespace app
