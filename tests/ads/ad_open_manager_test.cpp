// App-open ads: loaded once the mediation network has started, shown on a return after the
// configured absence with the ad-break overlay first, never twice at once, and not at all for
// another resume mode.

#include "ads/ad_open_manager.h"
#include "ad_fixture.h"
#include "ads/ad_overlay.h"

namespace adtest {
namespace {

class AdOpenTest : public AdTest {
protected:
    // "ism" over an instant network presented by the overlay, the app-open manager on it.
    void Start(const std::string& appOpts, const std::string& openadId, bool expectAd = true) {
        // The network comes first because the overlay and the manager are both created with a
        // pointer to it, and both stand before StartSdk so that they are in place when mediation
        // starts.
        services::LocalAdNetwork& network = MakeNetwork(InstantNetwork());
        overlay_ = KX::AdOverlay::Create(&network, {720, 1280});
        open_ = KX::AdOpenManager::Create(&network);
        // Requests, loads and opens all arrive here as strings, so steps_ lets a test compare
        // their order as well as their number.
        open_->reportAnalyticsEvent = [this](const std::string& e) { steps_.push_back(e); };
        adBreak_ = Head()->Root()->AddChild("KXAdBreak");
        adBreak_->SetActive(false);
        open_->adBreakItem = [this] { return adBreak_; };
        Configure({{"adm_provider", "ism=1"},
                   {"ad_opts", "mediation=1;full_on=1"},
                   {"full_opts", "ism_f=1"},
                   {"app_opts", appOpts + ";ad_after_rate=0"},
                   {"full_opts_extra", "video_menu=10"},
                   {"openad_id", openadId}});
        StartSdk([&network](const std::string& name) -> std::shared_ptr<KX::AdBase> {
            return name == "ism" ? std::make_shared<KX::AdIronSrcM>(network) : nullptr;
        });
        if (expectAd) {
            RunUntil([&] { return open_->ad != 0; }, &network);
        } else {
            // Where no ad is expected there is no condition to wait for; ten rounds of delivery
            // and frames give an unwanted request time to appear in steps_.
            for (int i = 0; i < 10; ++i) {
                network.Flush();
                head_->Run(1);
            }
        }
    }
    void AwayFor(int minutes) {
        // The clock must move between pause and resume, since the absence is what passes between
        // the two. No frame runs here, so the effects are seen only once the caller runs some.
        Head()->SetPaused(true);
        wall_.Advance(minutes * 60);
        Head()->SetPaused(false);
    }
    KX::AdOverlay* overlay_ = nullptr;
    KX::AdOpenManager* open_ = nullptr;
    engine::Node* adBreak_ = nullptr;
    std::vector<std::string> steps_;
};

TEST_F(AdOpenTest, AReturnAfterTheAbsenceShowsTheOverlayThenTheAd) {
    Start("resume_ad=3", "admob=local-app-open-1;delay=1.5");
    ASSERT_NE(open_->ad, 0);
    EXPECT_EQ(steps_, (std::vector<std::string>{"ADOpen:Request:admob", "ADOpen:Loaded:admob"}));
    AwayFor(9);
    head_->Run(3);
    EXPECT_FALSE(adBreak_->activeSelf());
    EXPECT_FALSE(overlay_->IsShowing()) << "not after nine minutes";
    AwayFor(11);
    head_->Run(1);
    EXPECT_TRUE(adBreak_->activeSelf()) << "the overlay comes first";
    // With delay=1.5 the ad is not due after 1.3 s; the further 0.4 s make about 1.7 s, when the
    // break node is gone and the ad is up.
    head_->RunFor(1.3);
    EXPECT_FALSE(overlay_->IsShowing());
    head_->RunFor(0.4);
    EXPECT_FALSE(adBreak_->activeSelf());
    ASSERT_TRUE(overlay_->IsShowing()) << "then the ad, 1.5 s later";
    EXPECT_FALSE(sdk_->canShowResumeAd);
    // A second return while it shows brings no second ad.
    RunUntil([&] { return open_->isShowingAd; }, network_.get());
    AwayFor(30);
    // Two seconds exceed the delay of 1.5, so a second ad started by this return would have come
    // up by now.
    head_->RunFor(2.0);
    EXPECT_TRUE(overlay_->IsShowing());
    // The overlay refuses PressClose until an interstitial's countdown is over, so time has to
    // pass before the close.
    head_->RunFor(5.0);
    ASSERT_TRUE(overlay_->PressClose());
    // Waiting for a non-zero ad as well shows that the manager loads the next one by itself after
    // a close.
    ASSERT_TRUE(RunUntil([&] { return !open_->isShowingAd && open_->ad != 0; }, network_.get()));
    EXPECT_FALSE(sdk_->canShowResumeAd) << "held for three seconds after the ad";
    head_->RunFor(3.1);
    EXPECT_TRUE(sdk_->canShowResumeAd);
    EXPECT_EQ(std::count(steps_.begin(), steps_.end(), "ADOpen:Open:admob"), 1);
}

TEST_F(AdOpenTest, OtherResumeModesOrNoUnitLeaveAppOpenAdsOff) {
    struct Case {
        const char* appOpts;
        const char* openadId;
    };
    for (const Case c :
         {Case{"resume_ad=1", "admob=local-app-open-1"}, Case{"resume_ad=3", "delay=1"}}) {
        SCOPED_TRACE(std::string(c.appOpts) + " " + c.openadId);
        Fresh();
        // steps_ belongs to the fixture and outlives a pass, so it is emptied before each start.
        steps_.clear();
        Start(c.appOpts, c.openadId, false);
        EXPECT_EQ(open_->ad, 0);
        EXPECT_TRUE(steps_.empty()) << "nothing is even requested";
        // With no callback installed, AdSdk has nothing to call on a return, even in the second
        // case, where resume_ad=3 asks for app-open ads.
        EXPECT_FALSE(static_cast<bool>(sdk_->adOpenShowCallback));
    }
}

}  // namespace
}  // namespace adtest
