/*
 * Turns a provider's option strings into the settings fields once at start-up and serves single
 * values from the same provider afterwards. Control passes from Init to the InitRoutine coroutine,
 * which settles on a provider, waits for it and then calls ParseGroups; that reads each group
 * through GetOpts and converts the entries with the GetOptAs functions. The shared state is
 * remoteConfig: group and scalar reads first ask RemoteConfigReady, so before a provider is ready
 * they yield an empty map or the caller's default. ParseGroups must therefore run after the wait,
 * or the fields would be filled with defaults.
 */
#include "ads/ad_config.h"

#include <climits>
#include <cmath>
#include <exception>

#include "ads/ad_utils.h"
#include "ads/default_config.h"
#include "engine/engine.h"
#include "foundation/kx_log.h"
#include "foundation/messenger.h"
#include "foundation/msg_type.h"

namespace KX {

void AdConfig::Init(Remotes remotes) {
    if (isInit) return;
    showBanner = false;
    showInterstitial = false;
    showRewardedVideo = false;
    showRectangle = false;
    show_delay = 0;
    video_menu = 10;
    // This 3 holds only until ParseGroups runs, which puts 0 here when the "times" option is
    // absent; video_menu falls back to 10 in both places.
    show_interval = 3;
    availableRemotes = std::move(remotes);
    isInit = true;
    engine::StartRoutine(InitRoutine(), node());
}

engine::Routine AdConfig::InitRoutine() {
    KXLog::Integration("Init...AdConfig...");
    std::shared_ptr<RemoteConfigProvider> chosen;
    if (!availableRemotes.empty()) {
        KXLog::Integration("Init...AdConfig, Mode: {}", ToString(REMOTECONFIG_MODE));
        for (const auto& candidate : availableRemotes) {
            // Null candidates are skipped and the first match wins, so the order of the list
            // matters when two providers share a mode.
            if (candidate && candidate->GetMode() == REMOTECONFIG_MODE) {
                chosen = candidate;
                break;
            }
        }
    }
    if (!chosen) {
        KXLog::Integration("Init...AdConfig, remoteConfig is empty, set local config.");
        chosen = std::make_shared<DefaultConfig>();
    }
    remoteConfig = chosen;
    remoteConfig->Init();
    int checks = 0;
    while (!remoteConfig->Ready()) {
        KXLog::Integration("Init...AdConfig, remoteConfig not ready.");
        co_await engine::WaitRealtime(kCheckSeconds);
        // checks is compared before it is incremented, so the test holds once, on the pass where
        // it is 9, after ten waits. If the local file is not ready then, the loop goes on waiting
        // for the chosen provider and does not try the file again.
        if (checks++ == kLocalFallbackCheck - 1) {
            auto local = std::make_shared<DefaultConfig>();
            local->Init();
            if (local->Ready()) {
                KXLog::Integration("Init...AdConfig, local config ready.");
                remoteConfig = local;
            }
        }
    }
    // Parsing comes before ready and the broadcast so that a listener woken by the message finds
    // the fields filled.
    ParseGroups();
    KXLog::Integration("Init...AdConfig, remoteConfig config ready. moed:{}",
                       ToString(remoteConfig->GetMode()));
    ready = true;
    Messenger::Broadcast(MessengerNames::MESSAGE_ADCONFIG_READY);
}

std::vector<std::string> AdConfig::EnabledNames(const char* key, const char* what) const {
    std::vector<std::string> names;
    for (const auto& [name, state] : GetOpts(key)) {
        KXLog::Info("OnInit {} = {}, state: {}", what, name, state);
        // Any non-zero number enables a name: a state of 2 counts here, while the == 1 switches in
        // ParseGroups read 2 as off.
        if (AdUtils::ParserInt(state, 0) != 0) names.push_back(name);
    }
    return names;
}

void AdConfig::ParseGroups() {
    providers = EnabledNames(kAdProvider, "ad provider");
    mediation_providers = EnabledNames(kAdmProvider, "adm provider");
    adBreaks = EnabledNames(kAdBreak, "ad break");

    const OptionMap app = GetOpts(kAppOpts);
    force_redirect = GetOptAsInt(app, "force_redirect", 0);
    redirect_url = GetOptAsString(app, "redirect_url", "");
    adSwitchMenu = GetOptAsInt(app, "switch_menu", 0) == 1;
    adAfterRate = GetOptAsInt(app, "ad_after_rate", 0) == 1;
    adResume = GetOptAsInt(app, "resume_ad", 0);

    const OptionMap ad = GetOpts(kAdOpts);
    showBanner = GetOptAsInt(ad, "banner_on", 0) == 1;
    showInterstitial = GetOptAsInt(ad, "full_on", 0) == 1;
    showRewardedVideo = GetOptAsInt(ad, "rewardedvideo_on", 0) == 1;
    showRVInti = GetOptAsInt(ad, "rvfull_on", 0) == 1;
    showRectangle = GetOptAsInt(ad, "rect_on", 0) == 1;
    skip_version = GetOptAsString(ad, "skip_version", "");
    // The current value is the default, so a missing option leaves the field as it was instead of
    // resetting it to 0.
    retry_times = GetOptAsInt(ad, "retry_times", retry_times);
    retry_interval = GetOptAsInt(ad, "retry_interval", retry_interval);
    mediation = GetOptAsInt(ad, "mediation", 0);
    mediation2 = GetOptAsInt(ad, "mediation2", 0);
    bannerType = GetOptAsInt(ad, "banner_type", 0);

    const OptionMap full = GetOpts(kFullOptsExtra);
    video_menu = GetOptAsInt(full, "video_menu", 10);
    show_delay = GetOptAsInt(full, "delay", 0);
    show_interval = GetOptAsInt(full, "times", 0);
    show_cd = GetOptAsInt(full, "cd", 0);
    full_mode = GetOptAsInt(full, "full_mode", 0);

    forChildAge = GetOptAsInt(GetOpts(kAgeOpts), "forchild", 18);
}

bool AdConfig::RemoteConfigReady() const { return remoteConfig && remoteConfig->Ready(); }

OptionMap AdConfig::GetOpts(std::string_view key) const {
    if (!RemoteConfigReady()) return {};
    // Parsing sits inside the try with the fetch, so a std::exception from either gives an empty
    // map, and the GetOptAs functions then return their defaults.
    try {
        return ParserParams2Dict(remoteConfig->GetValue(std::string(key)));
    } catch (const std::exception& e) {
        KXLog::Warning("get GetValue failed:{}", e.what());
        return {};
    }
}

int AdConfig::GetOptAsInt(const OptionMap& opts, std::string_view name, int defaultValue) {
    const std::string* value = opts.Find(name);
    return value ? AdUtils::ParserInt(*value, defaultValue) : defaultValue;
}

std::string AdConfig::GetOptAsString(const OptionMap& opts, std::string_view name,
                                     std::string defaultValue) {
    const std::string* value = opts.Find(name);
    // An option that is present but empty gives the empty string; the default is for a missing
    // name only.
    return value ? *value : defaultValue;
}

double AdConfig::GetOptAsDoublt(const OptionMap& opts, std::string_view name, int defaultValue) {
    const std::string* value = opts.Find(name);
    return value ? AdUtils::ParserDouble(*value, defaultValue) : defaultValue;
}

double AdConfig::DoubleValue(const std::string& key, double defaultValue) const {
    if (!RemoteConfigReady()) return defaultValue;
    try {
        return remoteConfig->DoubleValue(key);
    } catch (const std::exception& e) {
        KXLog::Warning("get DoubleValue failed:{}", e.what());
        return defaultValue;
    }
}

bool AdConfig::BoolValue(const std::string& key, bool defaultValue) const {
    if (!RemoteConfigReady()) return defaultValue;
    try {
        return remoteConfig->BoolValue(key);
    } catch (const std::exception& e) {
        KXLog::Warning("get BoolValue failed:{}", e.what());
        return defaultValue;
    }
}

std::string AdConfig::StringValue(const std::string& key, std::string defaultValue) const {
    if (!RemoteConfigReady()) return defaultValue;
    try {
        return remoteConfig->StringValue(key);
    } catch (const std::exception& e) {
        KXLog::Warning("get StringValue failed:{}", e.what());
        return defaultValue;
    }
}

int AdConfig::IntVal(const std::string& key, int defaultValue) const {
    const double value = DoubleValue(key, defaultValue);
    // NaN goes first because it fails both comparisons below, and casting it or an out-of-range
    // double to int is undefined. So 3e9 gives INT_MAX and -2.7 gives -2.
    if (std::isnan(value)) return defaultValue;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(std::trunc(value));
}

}  // namespace KX
