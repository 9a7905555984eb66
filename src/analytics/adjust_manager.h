#pragma once
// AdjustManager: the attribution client. Starts the Adjust client (delayed, with ThinkingData's
// session values), tracks ad clicks, game-complete counts and ad revenue, and answers the
// attribution's campaign. The event tokens (AdjustEventKey) belong to the app's Adjust account
// and come from the services configuration.

#include <map>
#include <string>
#include <string_view>

#include "analytics/analytics_abstract.h"
#include "services/analytics_clients.h"

struct AdjustEventKey {
    std::string banner_tap, interstitial_tap, video_tap;
    std::string game_complete_5, game_complete_10, game_complete_15, game_complete_20,
        game_complete_30, game_complete_40;

    // The tokens by their key names; a missing one stays empty (its event is not tracked).
    static AdjustEventKey FromTokens(const std::map<std::string, std::string, std::less<>>& tokens);
};

class AdjustManager {
public:
    // The delay of the client's start when ThinkingData starts it.
    static constexpr double kThinkingStartDelay = 5.5;

    // `client` is not owned. Game-complete events are tracked on Android only.
    AdjustManager(services::AdjustClient& client, AdjustEventKey keys, bool isAndroid);

    void Init(double delay);
    void InitWithThinkingSeesion(std::string_view region, std::string_view cluster,
                                 std::string_view distinctId);
    void AddThinkingSeesionCallback(std::string_view region, std::string_view cluster,
                                    std::string_view distinctId);
    void TrackEvent(std::string_view token);
    // Nothing is sent without parameters (logged).
    void TrackEvent(std::string_view token, const EventMap* callbackParameters);
    void TrackGameCompleteEvent(int count);
    void TrackISImpressionData(double revenue, std::string_view network, std::string_view adUnit,
                               std::string_view placement);
    std::string GetCampaign() const;
    void TrackRevenue() {}
    void TrackFirstDayCompleteEvent() {}
    void TrackISImpressionSuccess() {}

    // An ad library event by name: the three clicks are tracked.
    void OnAdSdkEvent(std::string_view event);
    bool IsStarted() const { return started_; }
    const AdjustEventKey& keys() const { return keys_; }

private:
    services::AdjustClient& client_;
    AdjustEventKey keys_;
    bool isAndroid_;
    bool started_ = false;
};
