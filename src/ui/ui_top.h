#pragma once
// UITop: the fixed bar with the score, the game time and the move count.
//
// Portrait shows a strip across the top of the screen ("Protrait"); landscape a small block in
// the upper corner beside the table ("Landspace"), above the stock, which moves to the other
// side for left-handed players. Once per frame, while a game score exists, the texts of the
// current orientation are set from it.
//
// Node tree (prefab "Prefabs/UITop"; the root lies along the top edge of the screen):
//   UITop
//     Protrait/{Score,Time,Step}/{Caption,Value}
//     Landspace/{Score,Time,Step}/{Caption,Value}

#include <functional>
#include <optional>
#include <string>

#include "engine/components.h"
#include "ui/ui_menu_kit.h"
#include "ui/ui_view.h"

// What the bar shows: the score, the time already formatted ("mm:ss") and the moves.
struct UITopScore {
    int score = 0;
    std::string time;
    int steps = 0;
};

struct UITopHooks {
    // The current game's score, or nothing while no game score exists.
    std::function<std::optional<UITopScore>()> currentScore;
    std::function<bool()> isLeftHand;
    // Room kept free for a side menu in landscape.
    std::function<float()> menuLandscapeWidth;
};

class UITop : public UIView {
public:
    static constexpr const char* kPrefabPath = "Prefabs/UITop";
    static constexpr float kPortraitHeight = 60.0f;
    static constexpr engine::Vec2 kLandscapeSize{230.0f, 150.0f};
    // Gaps between the landscape block and the table's edge.
    static constexpr float kLandscapeLeftGap = 30.0f;
    static constexpr float kLandscapeRightGap = 10.0f;

    UITopHooks hooks;

    engine::Text* pScoreText = nullptr;
    engine::Text* pTimeText = nullptr;
    engine::Text* pStepText = nullptr;
    engine::Text* lScoreText = nullptr;
    engine::Text* lTimeText = nullptr;
    engine::Text* lStepText = nullptr;
    engine::Node* protrait = nullptr;
    engine::Node* landspace = nullptr;

    static UITop* Create(engine::Node* parent, UITopHooks collaborators = {});
    static bool RegisterPrefab(UITopHooks collaborators = {});

    UIType GetUIType() const override { return UIType::Fixed; }
    UIMode GetUIMode() const override { return UIMode::None; }
    void Init() override;
    void Layout() override;
    // After every Update, so that the clock's tick shows in the frame it happens in.
    void LateUpdate(float dt) override;
    // Writes one score to the texts of the current orientation.
    void ShowScore(const UITopScore& score);
};
