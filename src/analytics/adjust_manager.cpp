/*
 * Forwards game and ad events to the Adjust client, choosing the event token for each. Tokens are
 * read once from a map into a key set, and an event whose token is missing is skipped at sending.
 * Session parameters go in before the start, and the start happens once per manager.
 */
#include "analytics/adjust_manager.h"

#include "foundation/kx_log.h"

AdjustEventKey AdjustEventKey::FromTokens(
    const std::map<std::string, std::string, std::less<>>& tokens) {
    auto get = [&](const char* key) {
        // A missing token becomes an empty string instead of an error; TrackEvent later drops it,
        // so a partly filled map switches off just the events it lacks.
        const auto it = tokens.find(key);
        return it == tokens.end() ? std::string() : it->second;
    };
    AdjustEventKey k;
    k.banner_tap = get("banner_tap");
    k.interstitial_tap = get("interstitial_tap");
    k.video_tap = get("video_tap");
    k.game_complete_5 = get("game_complete_5");
    k.game_complete_10 = get("game_complete_10");
    k.game_complete_15 = get("game_complete_15");
    k.game_complete_20 = get("game_complete_20");
    k.game_complete_30 = get("game_complete_30");
    k.game_complete_40 = get("game_complete_40");
    return k;
}

AdjustManager::AdjustManager(services::AdjustClient& client, AdjustEventKey keys, bool isAndroid)
    : client_(client), keys_(std::move(keys)), isAndroid_(isAndroid) {}

void AdjustManager::Init(double delay) {
    // Later calls do nothing, so the delay of the first call stands.
    if (started_) return;
    started_ = true;
    client_.Start(delay);
    KXLog::Debug("[KX.Adjust] started (delay {} s)", delay);
}

void AdjustManager::InitWithThinkingSeesion(std::string_view region, std::string_view cluster,
                                            std::string_view distinctId) {
    // The parameters are added before the client starts, so they are in place for its first
    // session. If it already runs, they are still added but the delay is ignored.
    AddThinkingSeesionCallback(region, cluster, distinctId);
    Init(kThinkingStartDelay);
}

void AdjustManager::AddThinkingSeesionCallback(std::string_view region, std::string_view cluster,
                                               std::string_view distinctId) {
    client_.AddSessionCallbackParameter("ta_local_region", region);
    client_.AddSessionCallbackParameter("ta_cluster_region", cluster);
    client_.AddSessionCallbackParameter("ta_distinct_id", distinctId);
}

void AdjustManager::TrackEvent(std::string_view token) {
    if (token.empty()) return;
    // The log gets the masked token, the client the full one.
    KXLog::Debug("[KX.Adjust] trackEvent: {}", services::Masked(token));
    client_.TrackEvent(token);
}

void AdjustManager::TrackEvent(std::string_view token, const EventMap* callbackParameters) {
    // A null map sends nothing at all, while an empty map still sends the event, without
    // parameters.
    if (!callbackParameters) {
        KXLog::Debug("[KX.Adjust] TrackEventWithCallback eventName:{} callbackParam is null",
                     services::Masked(token));
        return;
    }
    services::Params params;
    for (const auto& [key, value] : *callbackParameters) params.emplace_back(key, value);
    client_.TrackEvent(token, params);
}

void AdjustManager::TrackGameCompleteEvent(int count) {
    if (!isAndroid_) return;
    const std::string* token = nullptr;
    // Only exact counts report: 15 sends game_complete_15, while 16 returns without an event. A
    // milestone that is jumped over is therefore not made up later.
    switch (count) {
        case 5: token = &keys_.game_complete_5; break;
        case 10: token = &keys_.game_complete_10; break;
        case 15: token = &keys_.game_complete_15; break;
        case 20: token = &keys_.game_complete_20; break;
        case 30: token = &keys_.game_complete_30; break;
        case 40: token = &keys_.game_complete_40; break;
        default: return;
    }
    TrackEvent(*token);
}

void AdjustManager::TrackISImpressionData(double revenue, std::string_view network,
                                          std::string_view adUnit, std::string_view placement) {
    KXLog::Debug("[KX.Adjust] TrackISImpressionData revenue:{} network:{} adUnit:{} placement:{}",
                 revenue, network, adUnit, placement);
    // Revenue is passed on unconverted and labelled as US dollars, so callers must supply it in
    // that currency.
    client_.TrackAdRevenue("ironsource_sdk", revenue, "USD", network, adUnit, placement);
}

std::string AdjustManager::GetCampaign() const { return client_.Campaign(); }

// Only the three click names lead to an event; others are ignored. The strings must match the
// names the ad library's events are reported under.
void AdjustManager::OnAdSdkEvent(std::string_view event) {
    if (event == "banner_click") TrackEvent(keys_.banner_tap);
    else if (event == "interstitial_click") TrackEvent(keys_.interstitial_tap);
    else if (event == "rewardvideo_click") TrackEvent(keys_.video_tap);
}
