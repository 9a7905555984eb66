#pragma once
// KXSdkSettings: the ad library's settings, a JSON text asset at "KXSdk/Settings" written at the
// app's build, and the packaged list of test devices ("test_devices.txt", one per line).
//
//   {"adTestDevice": "", "isInfoLogEnable": true, "isDebugLogEnable": false,
//    "isWarringLogEnable": true, "isExceptionLogEnable": true, "isLogEnable": true,
//    "remoteConfigMode": "Engine", "isAdmobOpenbidding": false, "isForceAdLocalConfig": false}
//
// "remoteConfigMode" is a mode's name or its number. A field that is missing or of the wrong
// kind keeps its built-in value, with a warning; a file that is not such an object is not used.

#include <optional>
#include <string>
#include <vector>

#include "ads/remote_config_provider.h"

namespace KX {

struct KXSdkSettings {
    static constexpr const char* kAssetPath = "KXSdk/Settings";
    static constexpr const char* kTestDevicesPath = "test_devices";
    static constexpr std::size_t kMaxBytes = 64 * 1024;

    std::string adTestDevice;
    bool isInfoLogEnable = true;
    bool isDebugLogEnable = true;
    bool isWarringLogEnable = true;
    bool isExceptionLogEnable = true;
    bool isLogEnable = true;
    RemoteMode remoteConfigMode = RemoteMode::Engine;
    bool isAdmobOpenbidding = false;
    bool isForceAdLocalConfig = false;

    // The settings asset; nullopt (logged) when it is missing or unreadable.
    static std::optional<KXSdkSettings> Load();
    static std::optional<KXSdkSettings> Parse(const std::string& text);
    // Logs the values, sets AdConfig::REMOTECONFIG_MODE and the logger's level mask (the debug,
    // info, warning and exception switches).
    void Apply() const;
    // The packaged test devices: one per line, blanks around an entry and empty lines dropped;
    // empty (logged) when the file is missing.
    static std::vector<std::string> LoadTestDevices();
};

}  // namespace KX
