/*
 * Builds the score bar as two node groups, one for each orientation, and keeps the texts of the
 * current one up to date. Create lays out both groups from the kItems table and keeps pointers to
 * their value texts. Layout picks which group is active and, in landscape, places the block by
 * handedness, menu width and table width. LateUpdate asks the currentScore hook and hands a result
 * to ShowScore. Both paths go by isLandscape, so Layout has to run after it changes, or the
 * visible group and the written texts differ.
 */
#include "ui/ui_top.h"

#include "presentation/i18n_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_prefabs.h"
#include "ui/ui_widgets.h"

namespace {

using engine::Color;
using engine::TextAnchor;
using engine::Vec2;
using ui::menukit::MakeText;

constexpr Color kCaption = Color::FromRGBA8(196, 226, 204);
constexpr Color kValue = Color::FromRGBA8(255, 255, 255);
constexpr Color kStrip = Color::FromRGBA8(8, 40, 24, 150);

struct Item {
    const char* name;
    const char* key;
    const char* caption;
    const char* initial;
};
// The rows are in the order of the text pointer arrays in Create: score, time, step. Reordering
// them here alone would put values under the wrong captions.
constexpr Item kItems[] = {
    {"Score", "menu.score", "Score", "0"},
    {"Time", "menu.time", "Time", "00:00"},
    {"Step", "menu.moves", "Moves", "0"},
};

}  // namespace

// Both groups are built at once, so a turn of the screen only switches nodes on and off. The hooks
// may be empty: without currentScore, LateUpdate leaves the initial texts alone.
UITop* UITop::Create(engine::Node* parent, UITopHooks collaborators) {
    engine::Node* root = parent->AddChild("UITop");
    root->anchorMin = {0.0f, 1.0f};
    root->anchorMax = {1.0f, 1.0f};
    root->pivot = {0.5f, 1.0f};
    // Stretched across the parent's width with no height of its own; the strip and the block hang
    // down from the top edge.
    root->sizeDelta = {0.0f, 0.0f};
    root->SetActive(false);
    auto* top = root->AddComponent<UITop>();
    top->hooks = std::move(collaborators);

    // Portrait: a strip across the top, the three values side by side with small captions.
    engine::Node* strip = root->AddChild("Protrait");
    strip->anchorMin = {0.0f, 1.0f};
    strip->anchorMax = {1.0f, 1.0f};
    strip->pivot = {0.5f, 1.0f};
    strip->sizeDelta = {0.0f, kPortraitHeight};
    auto* stripImage = strip->AddComponent<engine::Image>();
    stripImage->color = kStrip;
    stripImage->raycastTarget = false;
    top->protrait = strip;
    engine::Text** portraitTexts[] = {&top->pScoreText, &top->pTimeText, &top->pStepText};
    for (int i = 0; i < 3; ++i) {
        engine::Node* cell = strip->AddChild(kItems[i].name);
        cell->SetSize({220.0f, kPortraitHeight});
        // Offsets of -230, 0 and 230; cells 220 wide leave gaps of 10.
        cell->anchoredPosition = {(i - 1) * 230.0f, 0.0f};
        engine::Text* caption =
            MakeText(cell, "Caption", ui::menukit::Tr(kItems[i].key, kItems[i].caption),
                     {220.0f, 22.0f}, 18, kCaption);
        caption->node()->anchoredPosition = {0.0f, 16.0f};
        engine::Text* value =
            MakeText(cell, "Value", kItems[i].initial, {220.0f, 34.0f}, 30, kValue, true);
        value->node()->anchoredPosition = {0.0f, -8.0f};
        *portraitTexts[i] = value;
    }

    // Landscape: a block of three rows, caption on the left and value on the right.
    engine::Node* block = root->AddChild("Landspace");
    block->anchorMin = block->anchorMax = {1.0f, 1.0f};
    block->pivot = {1.0f, 1.0f};
    block->SetSize(kLandscapeSize);
    block->anchoredPosition = {-kLandscapeRightGap, -12.0f};
    engine::Image* blockImage =
        ui::AddImage(block, "Panel-Dark", Color::FromRGBA8(20, 26, 34, 220));
    blockImage->raycastTarget = false;
    top->landspace = block;
    engine::Text** landscapeTexts[] = {&top->lScoreText, &top->lTimeText, &top->lStepText};
    // (150 - 18) / 3 = 44 for each row; the offsets below are 44, 0 and -44, which leaves 9 free
    // above and below the rows.
    const float rowHeight = (kLandscapeSize.y - 18.0f) / 3.0f;
    for (int i = 0; i < 3; ++i) {
        engine::Node* row = block->AddChild(kItems[i].name);
        row->SetSize({kLandscapeSize.x - 28.0f, rowHeight});
        row->anchoredPosition = {0.0f, (1 - i) * rowHeight};
        engine::Text* caption =
            MakeText(row, "Caption", ui::menukit::Tr(kItems[i].key, kItems[i].caption),
                     {110.0f, rowHeight}, 22, kCaption, false, TextAnchor::MiddleLeft);
        caption->node()->anchorMin = caption->node()->anchorMax = {0.0f, 0.5f};
        caption->node()->pivot = {0.0f, 0.5f};
        // Caption and value are each 110 wide in a row of 202, so their boxes share 18 in the
        // middle; aligning them to opposite ends keeps short texts apart.
        engine::Text* value = MakeText(row, "Value", kItems[i].initial, {110.0f, rowHeight}, 28,
                                       kValue, true, TextAnchor::MiddleRight);
        value->node()->anchorMin = value->node()->anchorMax = {1.0f, 0.5f};
        value->node()->pivot = {1.0f, 0.5f};
        *landscapeTexts[i] = value;
    }
    // Matches isLandscape, which starts as false, until Layout sets both groups.
    block->SetActive(false);
    return top;
}

bool UITop::RegisterPrefab(UITopHooks collaborators) {
    return ui::RegisterPrefab(kPrefabPath,
                              [collaborators = std::move(collaborators)](engine::Node* parent) {
                                  // Passes a copy, so one registration can build several bars with
                                  // the same hooks.
                                  return Create(parent, collaborators)->node();
                              });
}

void UITop::Init() {
    // Captions keep the language of the start; nothing is re-read on a change.
    if (I18NManager::Exists())
        I18NManager::Instance()->HandleLocalizationChanged([](const std::string&) {});
}

void UITop::Layout() {
    if (protrait) protrait->SetActive(!isLandscape);
    if (landspace) landspace->SetActive(isLandscape);
    if (!isLandscape || !landspace) return;
    const bool left = hooks.isLeftHand && hooks.isLeftHand();
    const float menuWidth = hooks.menuLandscapeWidth ? hooks.menuLandscapeWidth() : 0.0f;
    UIManager* manager = Manager();
    const float tableWidth = manager ? manager->GameTableWidth() : 0.0f;
    // Measured from the right edge: the block's right side sits a little inside the table on
    // the stock's side.
    const float x = left ? landspace->RectSize().x - tableWidth + menuWidth + kLandscapeLeftGap
                         : -menuWidth - kLandscapeRightGap;
    // With a table of 1280 and a menu of 100, right-handed x is -110. Left-handed it is 230 - 1280
    // + 100 + 30 = -920, which puts the block's left side at -1150, or 130 in from the left edge
    // of a table that ends at the right edge.
    landspace->anchoredPosition = {x, landspace->anchoredPosition.y};
}

void UITop::LateUpdate(float) {
    if (!hooks.currentScore) return;
    // Without a score the last texts stay as they are.
    if (std::optional<UITopScore> score = hooks.currentScore()) ShowScore(*score);
}

void UITop::ShowScore(const UITopScore& score) {
    engine::Text* scoreText = isLandscape ? lScoreText : pScoreText;
    engine::Text* timeText = isLandscape ? lTimeText : pTimeText;
    engine::Text* stepText = isLandscape ? lStepText : pStepText;
    if (scoreText) scoreText->text = std::to_string(score.score);
    if (timeText) timeText->text = score.time;
    if (stepText) stepText->text = std::to_string(score.steps);
}
