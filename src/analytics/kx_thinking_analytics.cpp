/*
 * Wraps the ThinkingData client, choosing its cluster by region and filtering out calls that carry
 * nothing. Init comes first, since it starts the client and then passes the same region, cluster
 * and distinct id on to Adjust. After that the other methods are thin forwards: events and user
 * properties that are empty are logged and dropped, while super properties go through unchecked.
 */
#include "analytics/kx_thinking_analytics.h"

#include "analytics/adjust_manager.h"
#include "foundation/kx_log.h"

namespace {
constexpr const char* kEuRegions[] = {"IE", "EE", "AT", "BG", "BE", "PL", "DK", "DE", "FR",
                                      "FI", "NL", "CZ", "HR", "LV", "LT", "RO", "LU", "MT",
                                      "PT", "SE", "CY", "SK", "SI", "HU", "ES", "GR", "IT"};
}

services::Params DynamicProp::GetDynamicSuperProperties() const {
    // The int counters are widened to long long so that they go out as whole numbers; the play day
    // is not turned into text.
    return {{"last_login_time", last_login_time},
            {"last_login_game_num", static_cast<long long>(last_login_game_num)},
            {"user_play_day", static_cast<long long>(user_play_day)},
            {"user_game_num", static_cast<long long>(user_game_num)},
            {"is_left_hand", static_cast<long long>(is_left_hand)},
            {"free_bg_id", free_bg_id}};
}

std::string KXThinkingAnalytics::Cluster(std::string_view region) {
    if (region == "IN") return "IN";
    if (region == "RU") return "RU";
    // The match is exact and case-sensitive, so "de" or an empty region falls through to "SG".
    for (const char* eu : kEuRegions)
        if (region == eu) return "EU";
    return "SG";
}

void KXThinkingAnalytics::Init(std::string_view region) {
    const std::string cluster = Cluster(region);
    // The client is started before anything else here uses it, as the super properties and the
    // distinct id are asked of the running client.
    client_.Init(cluster);
    client_.SetSuperProperties(
        {{"ta_local_region", std::string(region)}, {"ta_cluster_region", cluster}});
    KXLog::Info("[KX.ThinkingAnalytics] appId:{} region:{} cluster:{} deviceId:{}",
                services::Masked(client_.settings().appId), region, cluster,
                services::Masked(GetDeviceId()));
    // Adjust gets the distinct id as it stands before the login below.
    if (adjust_) adjust_->InitWithThinkingSeesion(region, cluster, client_.DistinctId());
    client_.Login(GetDeviceId());
}

void KXThinkingAnalytics::Track(std::string_view name) {
    if (name.empty()) {
        KXLog::Warning("[KX.ThinkingAnalytics] Track Error! eventName is empty");
        return;
    }
    client_.Track(name);
}

void KXThinkingAnalytics::Track(std::string_view name, const EventMap* properties) {
    if (name.empty()) {
        KXLog::Warning("[KX.ThinkingAnalytics] Track Error! eventName is empty");
        return;
    }
    // Without properties nothing is sent, not even the bare name; an event that has none must use
    // the other overload.
    if (!properties || properties->empty()) {
        KXLog::Warning("[KX.ThinkingAnalytics] Track Error! properties is empty");
        return;
    }
    services::Params params;
    for (const auto& [key, value] : *properties) params.emplace_back(key, value);
    client_.Track(name, params);
}

void KXThinkingAnalytics::UserSet(std::string_view key, services::ParamValue value) {
    client_.UserSet({{std::string(key), std::move(value)}});
}

void KXThinkingAnalytics::UserSet(const services::Params& properties) {
    if (properties.empty()) {
        KXLog::Warning("[KX.ThinkingAnalytics] UserSet Error! properties is empty");
        return;
    }
    client_.UserSet(properties);
}

void KXThinkingAnalytics::SetSuperProperties(const services::Params& properties) {
    client_.SetSuperProperties(properties);
}

void KXThinkingAnalytics::SetDynamicSuperProperties(const DynamicProp& prop) {
    // The values are read out of prop now, so later changes to it have no effect until this is
    // called again.
    client_.SetDynamicSuperProperties(prop.GetDynamicSuperProperties());
}
