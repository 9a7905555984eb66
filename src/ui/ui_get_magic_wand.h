#pragma once
// UIGetMagicWand: the small pop-up that announces a reward the player has just been given, one
// magic wand from the daily login or one power-up from a watched video. One view class, two
// assets: "UIGetMagicWand" (a wand) and "UIGetShuffle" (a shuffle); each is its own view.
//
// It is shown with the DataGift that was given (already added to the player's counters by the
// caller): the count shows as "+<count>", and the heading says where the gift came from
// ("menu.dailyLogin" for the login gift, "menu.getReward" for a video reward; another origin
// leaves the heading as it was). The box opens and closes as every pop-up (UIPopUp); OK closes
// it, and looks the same in both orientations.

#include "player/data_login_gift.h"
#include "ui/ui_popup.h"

namespace engine {
class Button;
class Text;
}  // namespace engine
class UIManager;

class UIGetMagicWand : public UIPopUp {
public:
    static constexpr const char* kMagicWandAsset = "UIGetMagicWand";
    static constexpr const char* kShuffleAsset = "UIGetShuffle";

    engine::Button* okButton = nullptr;
    UIAnimation* uiAnimation = nullptr;
    engine::Node* messageBoxTrans = nullptr;
    engine::Text* countText = nullptr;
    engine::Text* rewardText = nullptr;

    // The asset that announces a reward of this type: the shuffle's for a shuffle, the wand's
    // for anything else.
    static const char* AssetName(RewardType type);
    // Shows the gift on `manager` with the asset of its type; nullptr without a manager or when
    // the asset is not registered.
    static UIGetMagicWand* Show(UIManager* manager, const DataGift& gift);

    // Builds the pop-up for a reward type under `parent` (inactive until shown).
    static engine::Node* Create(engine::Node* parent, RewardType type);
    // Registers both assets as prefabs; false when no engine resources exist.
    static bool RegisterPrefabs();

    void Init() override;
    void Refresh() override;
    void OnOkClick();
};
