#pragma once
// UIStatistics: the statistics dialog. Three columns of figures, one per record (both draw
// modes added up, draw one, draw three), beside the names of the figures, and a reset button.
//
// Each showing reads the two draw modes' records through the hooks and builds the sum record
// (games played, games won and total score added up; streak and bests stay 0, since a sum of
// bests means nothing). The reset button asks first, in a yes/no message box; yes resets the
// records (stored at once) and shows the fresh zeros, no only closes the box.
//
// Node tree (prefab "Prefabs/UIStatistics"):
//   UIStatistics
//     Mask
//     Panel/TopBar/Title, Panel/TopBar/CloseButton
//     Panel/Grid
//       Names                      the figures' names, one per line
//       AllItem, Draw1Item, Draw3Item (UIStatisticsItem): Title, then one text per figure
//     Panel/ResetButton

#include <functional>

#include "player/data_statistics.h"
#include "ui/ui_dialog.h"
#include "ui/ui_option.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

// What the dialog reads and changes in the player's statistics.
struct UIStatisticsHooks {
    // The record of a draw mode (1 or 3); unset reads zeros.
    std::function<SuitStatistics(int difficulty)> statistics;
    // Both modes back to fresh zero records, stored at once.
    std::function<void()> resetStatistics;
};

// One column of figures for one record.
class UIStatisticsItem : public engine::Component {
public:
    // The title is bound to its key when the item is made; Refresh leaves it alone.
    engine::Text* titleText = nullptr;
    engine::Text* gameTimeText = nullptr;
    engine::Text* winText = nullptr;
    engine::Text* continuousWinText = nullptr;
    engine::Text* winRateText = nullptr;
    engine::Text* bestStepText = nullptr;
    engine::Text* bestScoreText = nullptr;
    engine::Text* totalScoreText = nullptr;
    engine::Text* bestTimeText = nullptr;

    // A column titled with the localized `titleKey`, one line of `lineHeight` per figure.
    static UIStatisticsItem* Create(engine::Node* parent, std::string name, const char* titleKey,
                                    float lineHeight);
    void Refresh(const SuitStatistics& record);
};

class UIStatistics : public UIDialog {
public:
    static constexpr const char* kAssetName = "UIStatistics";
    static constexpr const char* kResetConfirmKey = "statistice.resetConfirm";
    // The sum record's draw mode.
    static constexpr int kAllDifficulty = -1;
    // Wide enough for the longest figure names of the translations on one line.
    static constexpr engine::Vec2 kLandscapeSize{900.0f, 680.0f};
    static constexpr engine::Vec2 kLandscapePos{0.0f, 0.0f};
    // Opened over the options, it takes their panel, so that it covers them.
    static constexpr engine::Vec2 kPortraitSize = UIOption::kOptionsPanelSize;
    static constexpr engine::Vec2 kPortraitPos = UIOption::kOptionsPanelPos;

    UIStatisticsHooks hooks;

    UIStatisticsItem* allItem = nullptr;
    UIStatisticsItem* draw1Item = nullptr;
    UIStatisticsItem* draw3Item = nullptr;
    engine::Node* gridTrans = nullptr;
    engine::Button* resetButton = nullptr;

    static engine::Node* Create(engine::Node* parent, UIStatisticsHooks collaborators = {});
    static bool RegisterPrefab(UIStatisticsHooks collaborators = {});

    UIMode GetUIMode() const override { return UIMode::None; }
    void Init() override;
    void Layout() override;
    void Refresh() override;

    // Games played, games won and total score of both modes added up; the rest 0.
    static SuitStatistics SumRecord(const SuitStatistics& draw1, const SuitStatistics& draw3);
    void OnResetClick();

private:
    SuitStatistics Record(int difficulty) const;
    void ResetStatistics();
};
