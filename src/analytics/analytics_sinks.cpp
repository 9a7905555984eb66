/*
 * Translates the manager's generic calls into the calls of each service client. GameAnalytics
 * packs everything into colon-separated names, while Firebase and Facebook refuse such names in
 * OnEvent and send parameters. Each sink's Init decides when isReady turns true: at once for
 * GameAnalytics, by the dependency check for Firebase, and possibly later through a callback for
 * Facebook.
 */
#include "analytics/analytics_sinks.h"

#include "foundation/kx_log.h"

namespace {

bool HasColon(std::string_view name) { return name.find(':') != std::string_view::npos; }

services::Params TextParams(const EventMap& values) {
    services::Params params;
    params.reserve(values.size());
    for (const auto& [key, value] : values) params.emplace_back(key, value);
    return params;
}

}  // namespace

// ---- GameAnalytics

void GASink::Init() {
    client_.Initialize();
    isReady = true;
}

void GASink::StartLevel(std::string_view level01, std::string_view level02) {
    client_.AddProgressionEvent(services::GameAnalyticsClient::Progression::Start, level01,
                                level02);
}

void GASink::FinishLevel(std::string_view level01, std::string_view level02, int score) {
    client_.AddProgressionEvent(services::GameAnalyticsClient::Progression::Complete, level01,
                                level02, score);
}

void GASink::FailLevel(std::string_view level01, std::string_view level02) {
    client_.AddProgressionEvent(services::GameAnalyticsClient::Progression::Fail, level01, level02);
}

void GASink::OnEvent(std::string_view name) { client_.AddDesignEvent(name); }

void GASink::OnEvent(std::string_view name, float value) { client_.AddDesignEvent(name, value); }

// Appends the values to the name and drops the keys: "Level" with values "a", "" and "b" becomes
// "Level:a:b". The order of the map therefore decides what each part means.
void GASink::OnEvent(std::string_view name, const EventMap& values) {
    std::string event(name);
    int taken = 0;
    for (const auto& [key, value] : values) {
        if (value.empty()) continue;
        // Empty values were skipped above and do not count, so the fifth non-empty value ends the
        // loop.
        if (taken++ == kMaxMapValues) break;
        event += ':';
        event += value;
    }
    KXLog::Debug("[KX.ANALYTICS] GA OnEvent:{}", event);
    client_.AddDesignEvent(event);
}

void GASink::OnAdEvent(std::string_view adType, std::string_view adAction,
                       std::string_view network) {
    client_.AddDesignEvent(fmt::format("{}:{}:{}", adType, adAction, network));
}

void GASink::OnRecommendEvent(std::string_view name, std::string_view value) {
    client_.AddDesignEvent(fmt::format("{}:{}", name, value));
}

// ---- Firebase

void FirebaseSink::Init() { isReady = client_.CheckDependencies(); }

bool FirebaseSink::Accepts(std::string_view name) const { return isReady && !HasColon(name); }

void FirebaseSink::OnEvent(std::string_view name) {
    if (Accepts(name)) client_.LogEvent(name);
}

void FirebaseSink::OnEvent(std::string_view name, float value) {
    // The single value travels as a parameter named like the event itself.
    if (Accepts(name)) client_.LogEvent(name, {{std::string(name), static_cast<double>(value)}});
}

void FirebaseSink::OnEvent(std::string_view name, const EventMap& values) {
    if (Accepts(name)) client_.LogEvent(name, TextParams(values));
}

void FirebaseSink::OnAdEvent(std::string_view adType, std::string_view adAction,
                             std::string_view network) {
    // The ad type is the event and the action its parameter: a banner click gives event "ADBanner"
    // with Click = network.
    if (isReady) client_.LogEvent(adType, {{std::string(adAction), std::string(network)}});
}

void FirebaseSink::OnRecommendEvent(std::string_view name, std::string_view value) {
    if (isReady) client_.LogEvent(name, {{std::string(name), std::string(value)}});
}

// ---- Facebook

void FacebookSink::Init() {
    if (client_.IsInitialized()) {
        client_.ActivateApp();
        OnInitComplete(true);
        return;
    }
    // The callback holds `this`, so the sink must still exist when the client answers.
    client_.Init([this](bool ok) { OnInitComplete(ok); });
}

void FacebookSink::OnInitComplete(bool ok) {
    if (!ok) {
        KXLog::Warning("[KX.ANALYTICS] Failed to Initialize the Facebook SDK");
        return;
    }
    if (!isReady) client_.ActivateApp();
    // Must be set before the resend below, or OnEvent would put each event back into the cache.
    isReady = true;
    if (cache_.empty()) return;
    KXLog::Debug("[KX.ANALYTICS] FB ReSendCacheEvent...");
    // The events are moved out first, so the loop never walks a list that OnEvent can append to.
    const auto cached = std::move(cache_);
    cache_.clear();
    for (const auto& [name, value] : cached) OnEvent(name, value);
}

void FacebookSink::OnEvent(std::string_view name, float value) {
    // Checked before caching, so the cache holds only names that can be sent later.
    if (HasColon(name)) return;
    if (!isReady) {
        KXLog::Debug("[KX.ANALYTICS] FB AddCacheEvent:{}", name);
        cache_.emplace_back(std::string(name), value);
        return;
    }
    KXLog::Debug("[KX.ANALYTICS] FB LogAppEvent {} valueToSum {}", name, value);
    client_.LogAppEvent(name, value);
}

void FacebookSink::OnEvent(std::string_view name, const EventMap& values) {
    // Events with parameters are not cached; before the start they are dropped.
    if (!isReady || HasColon(name) || values.empty()) return;
    client_.LogAppEvent(name, 0.0, TextParams(values));
}
