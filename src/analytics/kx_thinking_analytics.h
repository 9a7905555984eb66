#pragma once
// KXThinkingAnalytics: the ThinkingData wrapper. Init picks the receiver cluster of the device's
// region, starts the client, sets the region super properties, starts Adjust with the same
// session values and logs in with the device id.

#include <string>
#include <string_view>

#include "analytics/analytics_abstract.h"
#include "services/analytics_clients.h"

class AdjustManager;

// ThinkingData's dynamic super properties, asked for on every event.
struct DynamicProp {
    std::string last_login_time;
    int last_login_game_num = 0;
    int user_play_day = 0;
    int user_game_num = 0;
    int is_left_hand = 0;
    std::string free_bg_id;

    services::Params GetDynamicSuperProperties() const;
};

class KXThinkingAnalytics {
public:
    // Neither is owned; `adjust` may be null.
    KXThinkingAnalytics(services::ThinkingDataClient& client, AdjustManager* adjust)
        : client_(client), adjust_(adjust) {}

    // "IN", "RU", "EU" for the 27 member states, "SG" for every other region.
    static std::string Cluster(std::string_view region);

    void Init(std::string_view region);
    std::string GetDeviceId() const { return client_.DistinctId(); }
    void EnableAutoTrack() { client_.EnableAutoTrack(); }
    void Track(std::string_view name);
    void Track(std::string_view name, const EventMap* properties);
    void UserSet(std::string_view key, services::ParamValue value);
    void UserSet(const services::Params& properties);
    void SetSuperProperties(const services::Params& properties);
    void SetDynamicSuperProperties(const DynamicProp& prop);

private:
    services::ThinkingDataClient& client_;
    AdjustManager* adjust_;
};
