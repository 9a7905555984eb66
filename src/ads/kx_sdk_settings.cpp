/*
 * Reads switches from a packaged JSON asset, applies them to the logger and the remote
 * configuration mode, and reads a separate list of test devices. Load hands the asset's text to
 * Parse, which starts from the struct's defaults and overwrites only fields whose JSON value fits,
 * so a bad entry costs that entry alone while an unreadable document costs the whole result.
 * Parsing changes no global state; the mode and the log mask change only in Apply.
 */
#include "ads/kx_sdk_settings.h"

#include <nlohmann/json.hpp>

#include "ads/ad_config.h"
#include "foundation/kx_log.h"
#include "presentation/res_manager.h"

namespace KX {

namespace {

constexpr std::size_t kMaxTestDevices = 200;
constexpr std::size_t kMaxDeviceIdLength = 128;

// The field keeps whatever it held on entry when the name is missing or the value is not a JSON
// boolean, so 0 and "true" are both refused with a warning.
void TakeBool(const nlohmann::json& json, const char* name, bool& field) {
    if (!json.contains(name)) return;
    if (json[name].is_boolean()) field = json[name].get<bool>();
    else KXLog::Warning("KXSdkSettings: \"{}\" is not a switch; {} is kept", name, field);
}

// Accepts a mode by its exact ToString text or by its enum number. A number written as 2.0 matches
// nothing, because the JSON library stores it as a float.
std::optional<RemoteMode> ModeOf(const nlohmann::json& value) {
    for (RemoteMode mode :
         {RemoteMode::Undefine, RemoteMode::Local, RemoteMode::Engine, RemoteMode::Firebase}) {
        if (value.is_string() && value.get<std::string>() == ToString(mode)) return mode;
        if (value.is_number_integer() && value.get<int64_t>() == static_cast<int64_t>(mode))
            return mode;
    }
    return std::nullopt;
}

// The result is a view into the caller's text, which has to outlive it. Counting '\r' as a blank
// lets lines that end in CR LF lose the CR.
std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<KXSdkSettings> KXSdkSettings::Load() {
    const std::optional<std::string> text = ResManager::ReadTextFile(kAssetPath);
    if (!text) return std::nullopt;
    return Parse(*text);
}

std::optional<KXSdkSettings> KXSdkSettings::Parse(const std::string& text) {
    if (text.size() > kMaxBytes) {
        KXLog::Error("KXSdkSettings: {} bytes is more than a settings file holds; not used",
                     text.size());
        return std::nullopt;
    }
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        KXLog::Error("KXSdkSettings: unreadable ({}); not used", e.what());
        return std::nullopt;
    }
    // contains answers false on anything but an object, so without this test a document such as []
    // would pass as a settings file full of defaults.
    if (!json.is_object()) {
        KXLog::Error("KXSdkSettings: not a JSON object; not used");
        return std::nullopt;
    }
    KXSdkSettings s;
    if (json.contains("adTestDevice")) {
        if (json["adTestDevice"].is_string()) s.adTestDevice = json["adTestDevice"];
        else KXLog::Warning("KXSdkSettings: \"adTestDevice\" is not a text; ignored");
    }
    TakeBool(json, "isInfoLogEnable", s.isInfoLogEnable);
    TakeBool(json, "isDebugLogEnable", s.isDebugLogEnable);
    TakeBool(json, "isWarringLogEnable", s.isWarringLogEnable);
    TakeBool(json, "isExceptionLogEnable", s.isExceptionLogEnable);
    TakeBool(json, "isLogEnable", s.isLogEnable);
    TakeBool(json, "isAdmobOpenbidding", s.isAdmobOpenbidding);
    TakeBool(json, "isForceAdLocalConfig", s.isForceAdLocalConfig);
    if (json.contains("remoteConfigMode")) {
        if (const auto mode = ModeOf(json["remoteConfigMode"])) s.remoteConfigMode = *mode;
        else KXLog::Warning("KXSdkSettings: \"remoteConfigMode\" names no mode; Engine is kept");
    }
    return s;
}

void KXSdkSettings::Apply() const {
    KXLog::Info(
        "KXSdkSettings isInfoLogEnable:{}, isDebugLogEnable:{}, isWarringLogEnable:{}, "
        "isExceptionLogEnable:{}, isLogEnable:{}, remoteConfigMode:{}, isAdmobOpenbidding:{}, "
        "isForceAdLocalConfig:{}",
        isInfoLogEnable, isDebugLogEnable, isWarringLogEnable, isExceptionLogEnable, isLogEnable,
        ToString(remoteConfigMode), isAdmobOpenbidding, isForceAdLocalConfig);
    AdConfig::REMOTECONFIG_MODE = remoteConfigMode;
    // The mask is built from nothing and set whole, so a level whose switch is off gets disabled
    // even if it was enabled before.
    int mask = KXLog::Enable_None;
    if (isDebugLogEnable) mask |= KXLog::Enable_Debug;
    if (isInfoLogEnable) mask |= KXLog::Enable_Info;
    if (isWarringLogEnable) mask |= KXLog::Enable_Warning;
    if (isExceptionLogEnable) mask |= KXLog::Enable_Error;
    KXLog::SetEnableMask(mask);
}

std::vector<std::string> KXSdkSettings::LoadTestDevices() {
    std::vector<std::string> devices;
    const std::optional<std::string> text = ResManager::ReadTextFile(kTestDevicesPath);
    if (!text) {
        KXLog::Info("KXSdkSettings: no test devices are packaged");
        return devices;
    }
    std::string_view rest = *text;
    // The limit counts accepted entries, so blank and overlong lines do not use it up.
    while (!rest.empty() && devices.size() < kMaxTestDevices) {
        const size_t newline = rest.find('\n');
        // With no newline left, substr(0, npos) takes the whole rest, so a last line without a
        // line end is still read; rest is then emptied, which ends the loop.
        const std::string_view line = Trim(rest.substr(0, newline));
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
        if (line.empty()) continue;
        if (line.size() > kMaxDeviceIdLength) {
            KXLog::Warning("KXSdkSettings: a test device entry of {} characters is skipped",
                           line.size());
            continue;
        }
        // The entry is copied into its own string because line points into text, which is
        // destroyed on return.
        devices.emplace_back(line);
    }
    return devices;
}

}  // namespace KX
