/*
 * Checks how ad impressions add up to revenue events. Each impression goes into three
 * accumulators, for 0.01, 0.05 and 0.1; one that gets to its threshold sends its whole sum and
 * restarts from zero. The sums are also stored as text in the preferences, so a remainder counts
 * in the next run. The tests compare the Firebase events with the sums, both in memory and as
 * stored.
 */
#include "analytics/tai_chi_plus.h"
#include "analytics_fixture.h"

namespace {

using V = std::vector<std::string>;

class RevenueTest : public AnalyticsFixture {
protected:
    // The cumulative events only ("iaa_revenue" comes with every impression).
    V Totals() {
        V totals;
        for (const std::string& e : Sent().firebase)
            if (e.rfind("total_", 0) == 0) totals.push_back(e);
        return totals;
    }
    // The "?" makes std::stod throw for a key that was never written, so a missing sum cannot pass
    // for 0.
    static std::string Stored(const char* key) { return KXPlayerPrefs::GetString(key, "?"); }
};

TEST_F(RevenueTest, AccumulatorsFireAtTheirThresholdsAndRestartFromZero) {
    // In the third case 0.03 fires the 0.01 event at each impression. The 0.05 accumulator reaches
    // 0.06, sends all of it and restarts from 0, not from the 0.01 left over.
    const struct {
        const char* name;
        std::vector<double> impressions;
        V events;  // after the last impression
        double after001, after005, after01;
    } cases[] = {
        {"three small ones: the cent fires on the third",
         {0.004, 0.004, 0.004},
         {"total_iaa_revenue_001{value=0.012,currency=USD}"},
         0,
         0.012,
         0.012},
        {"one large one fires all three",
         {0.2},
         {"total_iaa_revenue_001{value=0.2,currency=USD}",
          "total_iaa_revenue_005{value=0.2,currency=USD}",
          "total_iaa_revenue_01{value=0.2,currency=USD}"},
         0,
         0,
         0},
        {"the excess is not carried over",
         {0.03, 0.03},
         {"total_iaa_revenue_001{value=0.03,currency=USD}",
          "total_iaa_revenue_005{value=0.06,currency=USD}"},
         0,
         0,
         0.06},
        {"a zero impression changes nothing", {0.0}, {}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stop();
        // Deleting the file while no run has it open makes each case a new installation with empty
        // sums.
        std::filesystem::remove(dir_ / "prefs.sqlite");
        Start();
        Sent();
        TaiChiPlus& revenue = services().taiChi;
        // All impressions but the last; reading Sent after each one discards its events, so Totals
        // sees those of the last alone.
        for (size_t i = 0; i + 1 < c.impressions.size(); ++i) {
            revenue.OnAdRevenuePaid(c.impressions[i], "is", "interstitial");
            Sent();
        }
        revenue.OnAdRevenuePaid(c.impressions.back(), "is", "rewarded_video");
        EXPECT_EQ(Totals(), c.events);
        EXPECT_NEAR(revenue.cacheRevenue001, c.after001, 1e-12);
        EXPECT_NEAR(revenue.cacheRevenue005, c.after005, 1e-12);
        EXPECT_NEAR(revenue.cacheRevenue01, c.after01, 1e-12);
        EXPECT_DOUBLE_EQ(std::stod(Stored(TaiChiPlus::Prefs_Ad_Revenue_3_0)), c.after001);
        EXPECT_DOUBLE_EQ(std::stod(Stored("total_iaa_revenue_005")), c.after005);
        EXPECT_DOUBLE_EQ(std::stod(Stored("total_iaa_revenue_01")), c.after01);
    }
}

TEST_F(RevenueTest, EveryImpressionIsAnIaaRevenueEvent) {
    Start();
    Sent();
    services().taiChi.OnAdRevenuePaid(0.0025, "local", "banner");
    EXPECT_EQ(Sent().firebase,
              (V{"iaa_revenue{value=0.0025,currency=USD,ad_network=local,ad_format=banner}"}));
}

TEST_F(RevenueTest, StoredRemaindersCountAfterARestartAndGarbageCountsAsZero) {
    Start();
    services().taiChi.OnAdRevenuePaid(0.006, "is", "interstitial");
    Stop();
    Start();
    Sent();
    services().taiChi.OnAdRevenuePaid(0.006, "is", "interstitial");
    EXPECT_EQ(Totals(), (V{"total_iaa_revenue_001{value=0.012,currency=USD}"}));
    Stop();
    {
        // Edits the file between two runs; the block closes this store before Start opens the file
        // again.
        engine::Preferences store(dir_ / "prefs.sqlite");
        store.SetString("total_iaa_revenue_005", "lots");
        // A number with trailing text is garbage as a whole. Read as 0.09, it would reach 0.135
        // with the next 0.045 and fire the 0.1 event.
        store.SetString("total_iaa_revenue_01", "0.09x");
        store.Save();
    }
    Start();
    Sent();
    services().taiChi.OnAdRevenuePaid(0.045, "is", "interstitial");
    // 0.012 kept for 0.05 and 0.1 would have fired both: garbage counts as 0.
    EXPECT_EQ(Totals(), (V{"total_iaa_revenue_001{value=0.045,currency=USD}"}));
    EXPECT_DOUBLE_EQ(services().taiChi.cacheRevenue005, 0.045);
}

TEST_F(RevenueTest, WithoutFirebaseTheAccumulatorsStillCount) {
    config_.firebase.available = false;
    Start();
    Sent();
    services().taiChi.OnAdRevenuePaid(0.02, "is", "interstitial");
    EXPECT_TRUE(Sent().firebase.empty());
    // 0.02 is short of 0.05 and so stays in this accumulator, although no event went out.
    EXPECT_DOUBLE_EQ(services().taiChi.cacheRevenue005, 0.02);
}

}  // namespace
