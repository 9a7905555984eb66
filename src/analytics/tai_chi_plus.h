#pragma once
// TaiChiPlus: ad revenue as Firebase events campaigns can optimise for: "iaa_revenue" per
// impression, and "total_iaa_revenue_001/005/01" each time the device's accumulated revenue
// passes 0.01, 0.05 or 0.1 US dollars. The accumulators survive restarts as decimal texts in the
// preference store; what exceeds a threshold is not carried over.

#include <string>
#include <string_view>

namespace services {
class FirebaseAnalyticsClient;
}

class TaiChiPlus {
public:
    static constexpr double Total_Ads_Revenue_001 = 0.01;
    static constexpr double Total_Ads_Revenue_005 = 0.05;
    static constexpr double Total_Ads_Revenue_01 = 0.1;
    static constexpr const char* event_total_iaa_revenue_001 = "total_iaa_revenue_001";
    static constexpr const char* event_total_iaa_revenue_005 = "total_iaa_revenue_005";
    static constexpr const char* event_total_iaa_revenue_01 = "total_iaa_revenue_01";
    static constexpr const char* Prefs_Ad_Revenue_3_0 = "Revenue3_0";

    // `firebase` is not owned; nullptr when Firebase is unavailable (the events are lost, the
    // accumulators still count).
    explicit TaiChiPlus(services::FirebaseAnalyticsClient* firebase) : firebase_(firebase) {}

    void OnAdRevenuePaid(double revenue, std::string_view adNetwork, std::string_view adFormat);

    double cacheRevenue001 = 0;
    double cacheRevenue005 = 0;
    double cacheRevenue01 = 0;

private:
    void Accumulate(double& cache, const char* key, double threshold, const char* event,
                    double revenue);
    services::FirebaseAnalyticsClient* firebase_;
};
