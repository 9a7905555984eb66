// The ad library's notices, broadcast as the library broadcasts them, reach the analytics
// services through the listener.

#include "analytics/ad_library_listener.h"
#include "ads/ad_base.h"
#include "ads/ad_types.h"
#include "analytics/game_analytics_bridge.h"
#include "analytics_fixture.h"
#include "foundation/messenger.h"
#include "foundation/msg_type.h"
#include "services/ad_network.h"

namespace {

using V = std::vector<std::string>;

// Stands in for a real ad: its text "is" becomes the last part of "ADInterstitial:Click:is" and
// the value in "ADInterstitial{Click=is}".
class NamedAd : public KX::AdBase {
public:
    std::string ToString() const override { return "is"; }
};

class AdLibraryListenerTest : public AnalyticsFixture {};

TEST_F(AdLibraryListenerTest, EventsErrorsAndImpressionsOfTheAdLibraryReachTheServices) {
    Start();
    GameAnalyticsBridge bridge(&services().adjustManager);
    bridge.Attach(&game(), &manager());
    ListenToAdLibrary(bridge);
    // Drops the start-up calls, so the expectations below hold only what the three broadcasts
    // cause.
    Sent();
    NamedAd ad;
    // The ad goes out as a base pointer, so its text is reached through the virtual ToString.
    Messenger::Broadcast(KX::MessengerNames::MESSAGE_ADSDK_EVENT, static_cast<KX::AdBase*>(&ad),
                         KX::AdBase::AdEvent::interstitial_click);
    Messenger::Broadcast(KX::MessengerNames::MESSAGE_ADSDK_ERROR_EVENT,
                         KX::AdSdkError::rewardvideo_show_nofill);
    services::ImpressionData impression;
    impression.adNetwork = "local";
    impression.adUnit = "rewarded_video";
    impression.placement = "Power_Up";
    impression.revenue = 0.025;
    Messenger::Broadcast(KX::MessengerNames::Msg_AdIronSrc_ImpressionSuccess, impression);
    const SentCalls sent = Sent();
    EXPECT_EQ(sent.ga, (V{"ADInterstitial:Click:is", "interstitial_ad_click",
                          "SdkError:ShowRewardVideo_Nofill"}));
    EXPECT_EQ(sent.adjust,
              (V{"event interstitial_tap", "revenue 0.025 local rewarded_video Power_Up"}));
    // The click gives the first two entries and the impression the last two. The 0.025 passes the
    // 0.01 total but neither 0.05 nor 0.1, so a single total event follows.
    EXPECT_EQ(sent.firebase,
              (V{"ADInterstitial{Click=is}", "interstitial_ad_click{}",
                 "iaa_revenue{value=0.025,currency=USD,ad_network=local,ad_format=rewarded_video}",
                 "total_iaa_revenue_001{value=0.025,currency=USD}"}));
    // A number with no named error still gives readable text. STREQ compares the characters, not
    // the pointers.
    EXPECT_STREQ(AdSdkErrorName(99), "undefine");
}

}  // namespace
