// The reward pop-up and the rewarded-video offer: what each says, which asset shows which
// reward, a video closed early giving nothing, a finished one giving its reward once, the
// message when no video is ready, and the funnel steps reported on the way.

#include <functional>
#include <string>
#include <vector>

#include "foundation/kx_log.h"
#include "ui/ui_get_magic_wand.h"
#include "ui/ui_message_box.h"
#include "ui/ui_watch_video_get_gift.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Stands in for the video service, the player's stock and the funnel report. The hooks count what
// is asked of them, and the video hook plays nothing: it keeps the callback in pending_, so a test
// chooses when the video answers, with what result and how often. Tests drive the views by taps
// and then compare the counters, steps_ and the views that are open.
class GiftTest : public UITest {
protected:
    GiftTest() {
        UseEnglishTexts(texts_);
        UIGetMagicWand::RegisterPrefabs();
        UIMessageBox::RegisterPrefabs();
        // One registration for each asset name. The factory keeps its own copy of the type but
        // reads hooks through the fixture when the offer is built, which is why the hooks may be
        // filled in after this loop.
        for (RewardType type : {RewardType::MagicWand, RewardType::Shuffle})
            resources_.RegisterPrefab(
                std::string("Prefabs/") + UIWatchVideoGetGift::AssetName(type),
                [this, type](engine::Node* parent) {
                    return UIWatchVideoGetGift::Create(parent, type, hooks);
                });
        hooks.isRewardedVideoReady = [this] { return ready_; };
        // Only stores the callback. Nothing is given until a test calls pending_, with true for a
        // finished video and false for one closed early.
        hooks.showRewardedVideo = [this](std::function<void(bool)> done) {
            ++videos_;
            pending_ = std::move(done);
        };
        // Adds the amount handed over, so a reward given twice would read 2 and not 1.
        hooks.addMagicWand = [this](int n) { wands_ += n; };
        hooks.addShuffle = [this](int n) { shuffles_ += n; };
        hooks.reportStep = [this](const std::string& step) { steps_.push_back(step); };
    }

    // The offer for `type`, opened and settled.
    UIWatchVideoGetGift* Offer(RewardType type) {
        // Settling puts the buttons at rest before a test taps at their position.
        UIWatchVideoGetGift* view = UIWatchVideoGetGift::Show(manager_, type);
        Settle();
        return view;
    }
    // Goes through a real press at the button's centre and runs a single frame. It does not
    // settle, so a test can look at the view, or tap again, while the closing clip still runs.
    void Tap(engine::Button* button) {
        head_.Tap(button->node()->WorldRect().center());
        head_.Run(1);
    }
    // The view shown under an asset name, when it is open.
    template <class T>
    T* Open(const std::string& asset) const {
        // Answers null in three cases: the view was never created, it is hidden, or it is not a T.
        // A null result therefore also serves as the check that a pop-up did not appear.
        auto it = manager_->viewDict.find("Prefabs/" + asset);
        if (it == manager_->viewDict.end() || !it->second->IsActive()) return nullptr;
        return dynamic_cast<T*>(it->second);
    }

    engine::Resources texts_{{std::filesystem::path(KX_SOURCE_DIR) / "assets"}};
    // Has to be filled in before the first Offer, because that is when the factory hands it to the
    // view.
    UIWatchVideoHooks hooks;
    bool ready_ = true;
    int videos_ = 0;
    std::function<void(bool)> pending_;
    int wands_ = 0, shuffles_ = 0;
    std::vector<std::string> steps_;
};

using Steps = std::vector<std::string>;

TEST_F(GiftTest, RewardPopUpShowsTheCountAndWhereTheGiftCameFrom) {
    struct Case {
        DataGift gift;
        const char* asset;
        const char* count;
        const char* heading;
    };
    // The order of the cases matters: the last one expects the heading that the third left on the
    // same magic wand view.
    const Case cases[] = {
        {{RewardType::MagicWand, GiftFrom::Login, 1}, "UIGetMagicWand", "+1", "Daily login gift"},
        {{RewardType::Shuffle, GiftFrom::AdVideo, 1}, "UIGetShuffle", "+1", "You got a reward!"},
        {{RewardType::MagicWand, GiftFrom::AdVideo, 3},
         "UIGetMagicWand",
         "+3",
         "You got a reward!"},
        // Another origin leaves the heading as the last gift left it.
        {{RewardType::MagicWand, GiftFrom::Unknow, 2}, "UIGetMagicWand", "+2", "You got a reward!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        UIGetMagicWand* view = UIGetMagicWand::Show(manager_, c.gift);
        ASSERT_NE(view, nullptr);
        Settle();
        EXPECT_EQ(view, Open<UIGetMagicWand>(c.asset));
        EXPECT_EQ(view->countText->text, c.count);
        EXPECT_EQ(view->rewardText->text, c.heading);
        // Full scale after settling shows that the opening clip has run to its end.
        EXPECT_EQ(view->box->localScale, engine::Vec2(1.0f, 1.0f));
        Tap(view->okButton);
        EXPECT_TRUE(view->IsActive()) << "hidden only after the closing clip";
        Settle();
        EXPECT_FALSE(view->IsActive());
    }
}

TEST_F(GiftTest, EachRewardHasItsOwnOfferAndPopUp) {
    EXPECT_STREQ(UIWatchVideoGetGift::AssetName(RewardType::Shuffle), "UIWatchVideoGetShuffle");
    EXPECT_STREQ(UIWatchVideoGetGift::AssetName(RewardType::MagicWand), "UIWatchVideoGetGift");
    // A type without an offer of its own falls back to the magic wand's asset name.
    EXPECT_STREQ(UIWatchVideoGetGift::AssetName(RewardType::Unknow), "UIWatchVideoGetGift");
    EXPECT_STREQ(UIGetMagicWand::AssetName(RewardType::Shuffle), "UIGetShuffle");
    EXPECT_STREQ(UIGetMagicWand::AssetName(RewardType::MagicWand), "UIGetMagicWand");
    UIWatchVideoGetGift* wand = Offer(RewardType::MagicWand);
    ASSERT_NE(wand, nullptr);
    EXPECT_EQ(wand->dataGift.rewardType, RewardType::MagicWand);
    EXPECT_EQ(wand->dataGift.from, GiftFrom::AdVideo);
    UIWatchVideoGetGift* shuffle = Offer(RewardType::Shuffle);
    ASSERT_NE(shuffle, nullptr);
    EXPECT_NE(wand, shuffle);
    EXPECT_EQ(shuffle->dataGift.rewardType, RewardType::Shuffle);
    EXPECT_EQ(shuffle->GetUIType(), UIType::PopUp);
    EXPECT_EQ(shuffle->GetUIMode(), UIMode::None);
    EXPECT_TRUE(wand->IsActive()) << "an offer hides no other view";
}

TEST_F(GiftTest, AVideoClosedEarlyGivesNothingAndTheOfferIsAlreadyClosed) {
    UIWatchVideoGetGift* offer = Offer(RewardType::MagicWand);
    Tap(offer->okButton);
    // The first tap has run just one frame, so the offer is still closing here.
    Tap(offer->okButton);  // a second tap while the offer closes shows no second video
    ASSERT_EQ(videos_, 1);
    Settle();
    EXPECT_FALSE(offer->IsActive());
    // The answer arrives after the offer has been hidden, so its handling cannot depend on the
    // view being active.
    pending_(false);
    Settle();
    EXPECT_EQ(wands_, 0);
    EXPECT_EQ(Open<UIGetMagicWand>(UIGetMagicWand::kMagicWandAsset), nullptr);
    // A video closed early adds no step of its own: the list stops at "Watch", with neither
    // "Finished" nor "Close".
    EXPECT_EQ(steps_, (Steps{"Show", "Watch"}));
    // An answer of the same video that comes again later counts for nothing either.
    pending_(true);
    Settle();
    EXPECT_EQ(wands_, 0);
}

TEST_F(GiftTest, AFinishedVideoGivesTheOfferedRewardOnceAndAnnouncesIt) {
    struct Case {
        RewardType type;
        int wands, shuffles;
        const char* popUp;
    };
    for (const Case& c : {Case{RewardType::MagicWand, 1, 0, UIGetMagicWand::kMagicWandAsset},
                          Case{RewardType::Shuffle, 0, 1, UIGetMagicWand::kShuffleAsset}}) {
        SCOPED_TRACE(c.popUp);
        // Both cases run on one fixture, so what the first one counted has to be cleared before
        // the second.
        wands_ = shuffles_ = 0;
        steps_.clear();
        Tap(Offer(c.type)->okButton);
        // A copy of the callback, so the answer can be given below whatever happens to pending_ in
        // the meantime.
        std::function<void(bool)> answer = pending_;
        // The offer is shown again for the other reward before the video answers: the reward is
        // still the one that was offered when the player chose to watch.
        Offer(c.type == RewardType::Shuffle ? RewardType::MagicWand : RewardType::Shuffle);
        answer(true);
        // The repeated answer must add nothing: the counts below stay at 1 and "Finished" appears
        // once.
        answer(true);
        Settle();
        EXPECT_EQ(wands_, c.wands);
        EXPECT_EQ(shuffles_, c.shuffles);
        auto* shown = Open<UIGetMagicWand>(c.popUp);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->countText->text, "+1");
        EXPECT_EQ(shown->rewardText->text, "You got a reward!");
        // The second "Show" comes from the other reward's offer, opened between the tap and the
        // answer.
        EXPECT_EQ(steps_, (Steps{"Show", "Watch", "Show", "Finished"}));
        // Two views are still open, the other reward's offer and the reward pop-up, so two closes
        // are needed before the next case starts.
        manager_->CloseTop();
        manager_->CloseTop();
        Settle();
    }
}

TEST_F(GiftTest, WithNoVideoReadyThePlayerIsToldAndGetsNothing) {
    ready_ = false;
    UIWatchVideoGetGift* offer = Offer(RewardType::Shuffle);
    Tap(offer->okButton);
    Settle();
    EXPECT_EQ(videos_, 0);
    EXPECT_FALSE(offer->IsActive());
    // The offer closes even though no video was shown, and the message box is what the player
    // finds in its place.
    auto* box = Open<UIMessageBox>(UIMessageBox::AssetName(UIMessageBoxStyle::OK));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->contentText->text, "No video is available right now. Please try again later.");
    Tap(box->okButton);
    Settle();
    EXPECT_FALSE(box->IsActive());
    EXPECT_EQ(wands_ + shuffles_, 0);
    EXPECT_EQ(Open<UIGetMagicWand>(UIGetMagicWand::kShuffleAsset), nullptr);
    // "Watch" is missing because no video started; the tap on its own is not reported.
    EXPECT_EQ(steps_, (Steps{"Show"}));
}

TEST_F(GiftTest, CancelReportsCloseAndOffersNothing) {
    UIWatchVideoGetGift* offer = Offer(RewardType::MagicWand);
    Tap(offer->cancelButton);
    // Comes while the offer is closing and must not add a second "Close" to the steps.
    Tap(offer->cancelButton);
    Settle();
    EXPECT_FALSE(offer->IsActive());
    EXPECT_EQ(videos_, 0);
    EXPECT_EQ(steps_, (Steps{"Show", "Close"}));
}

TEST_F(GiftTest, AGiftOfNoKnownPowerUpGivesNothing) {
    UIWatchVideoGetGift* offer = Offer(RewardType::MagicWand);
    KXLogCapture log;
    // Calls the reward step directly, without a video, to reach types that the offers in these
    // tests never carry.
    offer->AddReward(DataGift(RewardType::Unknow, GiftFrom::AdVideo));
    // Coin is a named type but neither of the two power-ups, so it has to give nothing, just like
    // Unknow.
    offer->AddReward(DataGift(RewardType::Coin, GiftFrom::AdVideo));
    Settle();
    EXPECT_TRUE(log.Contains(KXLog::Level::Warning, "VideoRewardType is Unknow"));
    EXPECT_EQ(wands_ + shuffles_, 0);
    EXPECT_EQ(Open<UIGetMagicWand>(UIGetMagicWand::kMagicWandAsset), nullptr);
}

}  // namespace
}  // namespace uitest
