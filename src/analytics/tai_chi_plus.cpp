/*
 * Turns each paid ad impression into Firebase revenue events. OnAdRevenuePaid reports the
 * impression itself, then adds its full revenue to three independent totals through Accumulate,
 * which loads a total from the preference store when needed, sends an event once the threshold is
 * reached and stores the result.
 */
#include "analytics/tai_chi_plus.h"

#include <charconv>
#include <cmath>

#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "services/analytics_clients.h"

namespace {

// Zero for empty or malformed text and for trailing characters, as in "0.5x". NaN must not pass:
// it would stay NaN after each addition and never compare as reaching a threshold.
double ParseRevenue(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return 0;
    return value;
}

}  // namespace

void TaiChiPlus::OnAdRevenuePaid(double revenue, std::string_view adNetwork,
                                 std::string_view adFormat) {
    if (firebase_)
        firebase_->LogEvent("iaa_revenue", {{"value", revenue},
                                            {"currency", std::string("USD")},
                                            {"ad_network", std::string(adNetwork)},
                                            {"ad_format", std::string(adFormat)}});
    Accumulate(cacheRevenue001, Prefs_Ad_Revenue_3_0, Total_Ads_Revenue_001,
               event_total_iaa_revenue_001, revenue);
    // The event name doubles as the store key here, so renaming it abandons the stored total.
    Accumulate(cacheRevenue005, event_total_iaa_revenue_005, Total_Ads_Revenue_005,
               event_total_iaa_revenue_005, revenue);
    Accumulate(cacheRevenue01, event_total_iaa_revenue_01, Total_Ads_Revenue_01,
               event_total_iaa_revenue_01, revenue);
}

void TaiChiPlus::Accumulate(double& cache, const char* key, double threshold, const char* event,
                            double revenue) {
    double total = cache;
    // Zero means not yet loaded or just reset; after a reset the store holds 0 too, so reading it
    // again changes nothing.
    if (total == 0) {
        const std::string text = KXPlayerPrefs::GetString(key, "0");
        KXLog::Debug("TaiChiPlus TryParse cacheKey:{},cacheRevenueStr:{}", key, text);
        total = ParseRevenue(text);
    }
    KXLog::Debug("TaiChiPlus cacheKey:{},cacheRevenue:{}", key, total);
    total += revenue;
    KXLog::Debug("TaiChiPlus cacheKey:{},total:{}", key, total);
    // With 0.004 cached and 0.007 paid, the 0.01 threshold reports 0.011 and restarts from 0, even
    // without a Firebase client.
    if (total >= threshold) {
        KXLog::Debug("TaiChiPlus eventName:{},iaa_revenue:{}", event, total);
        if (firebase_)
            firebase_->LogEvent(event, {{"value", total}, {"currency", std::string("USD")}});
        total = 0;
    } else {
        KXLog::Debug("TaiChiPlus cacheKey:{},cache total:{}", key, total);
    }
    cache = total;
    // The shortest text that reads back as the same number.
    KXPlayerPrefs::SaveString(key, fmt::format("{}", total));
}
