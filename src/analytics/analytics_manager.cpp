/*
 * Passes each event, level step, custom dimension and pause to the analytics sinks through
 * ForEach, which picks them by mode. Init has to come first: it fills the sink list, replays the
 * stored dimensions and turns on the play-time events that Update drives each frame. Ad library
 * names are translated by two fixed tables before they reach the sinks. Custom dimension tags
 * gather in memory and are written to the preferences only when the app pauses.
 */
#include "analytics/analytics_manager.h"

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/messenger.h"

namespace {

// The ad events the sinks hear of, as (ad type, action).
struct AdEventRoute {
    // Compared exactly, case included, with the name given to OnAdSdkEvent.
    const char* event;
    const char* type;
    const char* action;
};
// A name that is not listed here is dropped without a log line. The lookup stops at the first
// match, so a second row for the same event would never be used.
constexpr AdEventRoute kAdEventRoutes[] = {
    {"banner_request", "ADBanner", "Request"},
    {"banner_loaded", "ADBanner", "Loaded"},
    {"banner_failed", "ADBanner", "Fail"},
    {"banner_click", "ADBanner", "Click"},
    {"banner_show", "ADBanner", "Open"},
    {"interstitial_request", "ADInterstitial", "Request"},
    {"interstitial_loaded", "ADInterstitial", "Loaded"},
    {"interstitial_failed", "ADInterstitial", "Fail"},
    {"interstitial_opened", "ADInterstitial", "Open"},
    {"interstitial_click", "ADInterstitial", "Click"},
    {"rewardvideo_request", "ADRewardVideo", "Request"},
    {"rewardvideo_loaded", "ADRewardVideo", "Loaded"},
    {"rewardvideo_failed", "ADRewardVideo", "Fail"},
    {"rewardvideo_click", "ADRewardVideo", "Click"},
    {"rewardvideo_opened", "ADRewardVideo", "Open"},
    {"rewardvideo_finished", "ADRewardVideo", "Finished"},
};

struct AdErrorRoute {
    const char* error;
    const char* name;
};
// The second column becomes the tail of the event name: "interstitial_show_nofill" is sent as
// "SdkError:ShowInti_Nofill". Because of the colon the Firebase and Facebook sinks drop it, while
// the GameAnalytics sink takes it.
constexpr AdErrorRoute kAdErrorRoutes[] = {
    {"fetch_remoteconfig_error", "Remoteconfig_Fetch"},
    {"interstitial_show_nofill", "ShowInti_Nofill"},
    {"rewardvideo_show_nofill", "ShowRewardVideo_Nofill"},
};

}  // namespace

// Undefine works as a wildcard here, not as a mode of its own. The template is defined in this
// source file, so only code here can use it.
template <class F>
void AnalyticsManager::ForEach(Mode mode, F&& f) {
    for (const auto& sink : analyticsList_)
        if (mode == Mode::Undefine || sink->GetMode() == mode) f(*sink);
}

void AnalyticsManager::Init(std::vector<std::unique_ptr<AnalyticsAbstract>> sinks) {
    // On a repeated call the sinks passed in are destroyed with the parameter and the first list
    // stays in use.
    if (isReady_) return;
    analyticsList_ = std::move(sinks);
    // The sinks start before the stored tags are replayed, so each tag reaches a sink whose Init
    // has already run.
    for (const auto& sink : analyticsList_) sink->Init();
    LoadCustomDimension();
    for (const std::string& tag : customDimension_.customDimension01)
        ForEach(Mode::Undefine, [&](AnalyticsAbstract& s) { s.SetCustomDimension01(tag); });
    for (const std::string& tag : customDimension_.customDimension02)
        ForEach(Mode::Undefine, [&](AnalyticsAbstract& s) { s.SetCustomDimension02(tag); });
    for (const std::string& tag : customDimension_.customDimension03)
        ForEach(Mode::Undefine, [&](AnalyticsAbstract& s) { s.SetCustomDimension03(tag); });
    // Set before the broadcast, so a listener that asks IsReady gets true.
    isReady_ = true;
    KXLog::Info("[KX.ANALYTICS] ready with {} sinks", analyticsList_.size());
    Messenger::Broadcast(MESSAGE_ANALYTICS_INIT);
}

void AnalyticsManager::OnEvent(std::string_view name, Mode mode) {
    KXLog::Debug("[KX.ANALYTICS] OnEvent eventName : {}", name);
    ForEach(mode, [&](AnalyticsAbstract& s) { s.OnEvent(name); });
}

void AnalyticsManager::OnEvent(std::string_view name, float value, Mode mode) {
    ForEach(mode, [&](AnalyticsAbstract& s) { s.OnEvent(name, value); });
}

void AnalyticsManager::OnEvent(std::string_view name, const EventMap& values, Mode mode) {
    // An empty map is dropped for all sinks; otherwise the GameAnalytics sink would send the bare
    // event name.
    if (values.empty()) {
        KXLog::Debug("[KX.ANALYTICS] OnEvent values is empty, eventName: {}", name);
        return;
    }
    ForEach(mode, [&](AnalyticsAbstract& s) { s.OnEvent(name, values); });
}

// The key serves as both event name and parameter name: key "theme" with value "blue" reaches
// GameAnalytics as "theme:blue" and Firebase as event "theme" with parameter theme = blue.
void AnalyticsManager::OnEvent(std::string_view key, const std::string& value, Mode mode) {
    OnEvent(key, EventMap{{std::string(key), value}}, mode);
}

void AnalyticsManager::StartLevel(std::string_view level01, std::string_view level02) {
    KXLog::Debug("[KX.ANALYTICS] StartLevel level01: {} ,level02: {}", level01, level02);
    ForEach(Mode::Undefine, [&](AnalyticsAbstract& s) { s.StartLevel(level01, level02); });
}

void AnalyticsManager::FailLevel(std::string_view level01, std::string_view level02) {
    KXLog::Debug("[KX.ANALYTICS] FailLevel level01: {} ,level02: {}", level01, level02);
    ForEach(Mode::Undefine, [&](AnalyticsAbstract& s) { s.FailLevel(level01, level02); });
}

void AnalyticsManager::FinishLevel(std::string_view level01, std::string_view level02, int score) {
    KXLog::Debug("[KX.ANALYTICS] FinishLevel level01: {} ,level02: {},score: {}", level01, level02,
                 score);
    // Only the overload with a score is called; a sink that overrides just the two-argument
    // FinishLevel would hear nothing.
    ForEach(Mode::Undefine, [&](AnalyticsAbstract& s) { s.FinishLevel(level01, level02, score); });
}

namespace {
// Keeps the list free of duplicates, in order of first use, so setting the same tag again does not
// make the stored record grow.
void Remember(std::vector<std::string>& list, std::string_view tag) {
    for (const std::string& t : list)
        if (t == tag) return;
    list.emplace_back(tag);
}
}  // namespace

// The sinks get the tag either way; `save` only decides whether it is remembered for the next run.
void AnalyticsManager::SetCustomDimension01(std::string_view tag, bool save) {
    ForEach(Mode::Undefine, [&](AnalyticsAbstract& s) { s.SetCustomDimension01(tag); });
    if (save) Remember(customDimension_.customDimension01, tag);
}

void AnalyticsManager::SetCustomDimension02(std::string_view tag, bool save) {
    ForEach(Mode::Undefine, [&](AnalyticsAbstract& s) { s.SetCustomDimension02(tag); });
    if (save) Remember(customDimension_.customDimension02, tag);
}

void AnalyticsManager::SetCustomDimension03(std::string_view tag, bool save) {
    ForEach(Mode::Undefine, [&](AnalyticsAbstract& s) { s.SetCustomDimension03(tag); });
    if (save) Remember(customDimension_.customDimension03, tag);
}

void AnalyticsManager::LoadCustomDimension() {
    customDimension_ = {};
    const std::string text = KXPlayerPrefs::GetString(PrefsKey_CustomDimension);
    if (text.empty()) return;
    // With exceptions switched off, broken text gives a discarded value, which is not an object
    // and so ends in the warning below.
    const nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
    if (!record.is_object()) {
        KXLog::Warning("[KX.ANALYTICS] the stored custom dimensions do not parse; none kept");
        return;
    }
    // A missing key or a value that is not an array leaves its list empty, and elements that are
    // not strings are skipped, so one damaged entry does not cost the others.
    auto read = [&](const char* key, std::vector<std::string>& out) {
        const auto it = record.find(key);
        if (it == record.end() || !it->is_array()) return;
        for (const auto& v : *it)
            if (v.is_string()) out.push_back(v.get<std::string>());
    };
    read("customDimension01", customDimension_.customDimension01);
    read("customDimension02", customDimension_.customDimension02);
    read("customDimension03", customDimension_.customDimension03);
}

void AnalyticsManager::StoreCustomDimension() {
    const nlohmann::json record = {{"customDimension01", customDimension_.customDimension01},
                                   {"customDimension02", customDimension_.customDimension02},
                                   {"customDimension03", customDimension_.customDimension03}};
    KXPlayerPrefs::SaveString(PrefsKey_CustomDimension, record.dump());
}

// Each threshold fires once per run, guarded by its own flag. The checks are independent: a first
// call at 1900 seconds sends both the 20 and the 30 minute event. Before Init the flags stay
// untouched, so nothing is lost, only sent later.
void AnalyticsManager::LogGameTimeSpan(double secondsSinceStart) {
    if (!isReady_) return;
    const int seconds = static_cast<int>(secondsSinceStart);
    if (logGameTime20m_ && seconds >= GameTimeMore20m) {
        logGameTime20m_ = false;
        OnEvent("GameTimeMore20Min");
    }
    if (logGameTime30m_ && seconds >= GameTimeMore30m) {
        logGameTime30m_ = false;
        OnEvent("GameTimeMore30Min");
    }
    if (logGameTime40m_ && seconds >= GameTimeMore40m) {
        logGameTime40m_ = false;
        OnEvent("GameTimeMore40Min");
    }
}

// Only writes the preference; no sink is told.
void AnalyticsManager::LogIsTablet(bool tablet) {
    KXPlayerPrefs::SaveString(PrefsKey_IsTablet, tablet ? "Tablet" : "Phone");
}

void AnalyticsManager::OnAdSdkEvent(std::string_view event, std::string_view network) {
    for (const AdEventRoute& r : kAdEventRoutes) {
        if (event != r.event) continue;
        ForEach(Mode::Undefine,
                [&](AnalyticsAbstract& s) { s.OnAdEvent(r.type, r.action, network); });
        return;
    }
}

void AnalyticsManager::OnAdSdkError(std::string_view error) {
    for (const AdErrorRoute& r : kAdErrorRoutes)
        if (error == r.error) OnEvent(fmt::format("SdkError:{}", r.name));
}

// Uses the engine's running time instead of adding up frame times, so the argument is not needed.
// Without a current engine nothing is checked.
void AnalyticsManager::Update(float) {
    if (engine::HasCurrent()) LogGameTimeSpan(engine::Current().GetTime().unscaledTime);
}

void AnalyticsManager::OnApplicationPause(bool paused) {
    ForEach(Mode::Undefine, [&](AnalyticsAbstract& s) {
        if (paused) s.OnPause();
        else s.OnResume();
    });
    // The one place where remembered tags are written; tags set after the last pause are not in
    // the stored record.
    if (paused && saveCustomDimension) StoreCustomDimension();
}
