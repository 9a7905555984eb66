#pragma once
// UIWatchVideoGetGift: the offer of one more power-up (a magic wand or a shuffle) for watching a
// rewarded video, opened when the player uses a power-up with none left. One view class, two
// assets: "UIWatchVideoGetShuffle" for a shuffle, "UIWatchVideoGetGift" for anything else.
//
// Watch: when a rewarded video is ready it is shown, and only a video watched to its end gives
// the reward (one power-up added to the player's counters and announced by UIGetMagicWand);
// a video closed early gives nothing, and a video's answer counts once. When no video is ready
// an OK message box says "menu.videoUnavailable". Either way the offer closes at once.
// Cancel closes it. The steps of the rewarded-video funnel ("Show", "Watch", "Finished",
// "Close") go to the analytics hook. Taps that arrive while the box is closing are ignored.

#include <functional>
#include <memory>
#include <string>

#include "player/data_login_gift.h"
#include "ui/ui_popup.h"

namespace engine {
class Button;
}
class UIManager;

// The dialog's data: which reward is offered.
struct UDWatchVideo {
    RewardType rewardType = RewardType::Unknow;
};

// What the dialog needs from the ad library, player data and analytics; the scene wires them.
struct UIWatchVideoHooks {
    // The rewarded-video service: whether a video is ready, and showing one. `done` is called
    // once: true when the video was watched to its reward, false when it was closed early or
    // failed. Unset: no video is ever ready.
    std::function<bool()> isRewardedVideoReady;
    std::function<void(std::function<void(bool finished)> done)> showRewardedVideo;
    // Adds power-ups to the player's counters.
    std::function<void(int count)> addMagicWand;
    std::function<void(int count)> addShuffle;
    // A step of the rewarded-video funnel of the power-ups.
    std::function<void(const std::string& step)> reportStep;
};

class UIWatchVideoGetGift : public UIPopUp {
public:
    static constexpr const char* kGiftAsset = "UIWatchVideoGetGift";
    static constexpr const char* kShuffleAsset = "UIWatchVideoGetShuffle";
    // The funnel steps this dialog reports.
    static constexpr const char* kStepShow = "Show";
    static constexpr const char* kStepWatch = "Watch";
    static constexpr const char* kStepFinished = "Finished";
    static constexpr const char* kStepClose = "Close";

    UIWatchVideoHooks hooks;
    engine::Button* okButton = nullptr;
    engine::Button* cancelButton = nullptr;
    UIAnimation* uiAnimation = nullptr;
    engine::Node* messageBoxTrans = nullptr;
    // The gift being offered (from the data, from a video).
    DataGift dataGift;

    static const char* AssetName(RewardType type);
    // Shows the offer for `type` on `manager` and reports "Show"; nullptr without a manager or
    // when the asset is not registered.
    static UIWatchVideoGetGift* Show(UIManager* manager, RewardType type);

    // Builds the dialog for a reward type under `parent` (inactive until shown).
    static engine::Node* Create(engine::Node* parent, RewardType type,
                                UIWatchVideoHooks collaborators = {});
    // Registers both assets as prefabs; false when no engine resources exist.
    static bool RegisterPrefabs(UIWatchVideoHooks collaborators = {});

    UIMode GetUIMode() const override { return UIMode::None; }
    void Init() override;
    void Refresh() override;
    void OnOkClick();
    void OnCancelClick();
    // Gives the gift: one power-up of its type, announced by its pop-up. A gift of another type
    // gives nothing.
    void AddReward(DataGift gift);

private:
    void Report(const char* step) const;
    // Lives as long as the view: a video's answer that comes after the view is gone is dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
