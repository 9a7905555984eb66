#include "ui/ui_option.h"

#include <algorithm>

#include "engine/components.h"
#include "foundation/event_manager.h"
#include "foundation/kx_log.h"
#include "foundation/msg_type.h"
#include "ui/ui_manager.h"
#include "ui/ui_message_box.h"
#include "ui/ui_message_box_text.h"
#include "ui/ui_prefabs.h"
#include "ui/ui_widgets.h"

namespace {

constexpr float kTopBarHeight = 96.0f;
constexpr float kFirstRowGap = 20.0f;
constexpr float kSwitchRowHeight = 66.0f;
constexpr float kButtonRowHeight = 80.0f;
constexpr float kButtonRowGap = 12.0f;
constexpr float kSectionGap = 16.0f;
constexpr float kSideMargin = 30.0f;
constexpr engine::Color kRowLine = engine::Color::FromRGBA8(0, 0, 0, 24);

void Post(const char* message) {
    if (EventManager* bus = EventManager::Instance()) bus->PostMessage(message);
}

engine::Node* PlaceTop(engine::Node* row, float x, float y, float width, float height) {
    row->anchorMin = row->anchorMax = {0.5f, 1.0f};
    row->pivot = {0.5f, 1.0f};
    row->SetSize({width, height});
    row->anchoredPosition = {x, y};
    return row;
}

ui::UIToggleSwitch* AddSwitchRow(engine::Node* content, std::vector<engine::Node*>& rows,
                                 const char* name, const char* key,
                                 std::function<void(bool)> onChanged) {
    engine::Node* row = content->AddChild(std::string("Row-") + name);
    PlaceTop(row, 0.0f, 0.0f, 590.0f, kSwitchRowHeight);
    engine::Node* line = row->AddChild("Line");
    line->anchorMin = {0.0f, 0.0f};
    line->anchorMax = {1.0f, 0.0f};
    line->pivot = {0.5f, 0.0f};
    line->sizeDelta = {0.0f, 2.0f};
    ui::AddImage(line, "", kRowLine)->raycastTarget = false;
    engine::Text* label =
        ui::MakeLabel(row, "Label", "", {0.0f, 0.0f}, 30, ui::palette::kDarkLabel);
    ui::Stretch(label->node());
    label->node()->sizeDelta = {-130.0f, 0.0f};
    label->node()->anchoredPosition = {-55.0f, 0.0f};
    label->alignment = engine::TextAnchor::MiddleLeft;
    ui::BindText(label, key);
    ui::UIToggleSwitch* sw = ui::MakeToggleSwitch(row, name, false, std::move(onChanged));
    engine::Node* swNode = sw->node();
    swNode->anchorMin = swNode->anchorMax = {1.0f, 0.5f};
    swNode->pivot = {1.0f, 0.5f};
    swNode->anchoredPosition = {-6.0f, 0.0f};
    rows.push_back(row);
    return sw;
}

engine::Button* AddButtonRow(engine::Node* content, std::vector<engine::Node*>& rows,
                             const char* name, const char* key, const char* sprite) {
    engine::Node* row = content->AddChild(std::string("Row-") + name);
    PlaceTop(row, 0.0f, 0.0f, 590.0f, kButtonRowHeight);
    engine::Button* button =
        ui::MakeButton(row, name, ui::Localized(key), {590.0f, kButtonRowHeight}, {}, sprite);
    ui::Stretch(button->node());
    if (engine::Node* label = button->node()->Find("Label")) {
        auto* text = label->GetComponent<engine::Text>();
        text->fontSize = 32;
        text->bold = true;
        ui::BindText(text, key);
    }
    rows.push_back(row);
    return button;
}

}  // namespace

engine::Node* UIOption::Create(engine::Node* parent, IUIOptionSettings* settings,
                               UIOptionHooks collaborators) {
    engine::Node* root = ui::MakeDialogSkeleton(parent, kAssetName, "");
    if (engine::Node* title = root->Find("Panel/TopBar/Title")) {
        ui::BindText(title->GetComponent<engine::Text>(), "option.title");
    }
    engine::Node* content = root->Find("Panel")->AddChild("Content");
    ui::Stretch(content);

    auto* view = root->AddComponent<UIOption>();
    view->settings = settings;
    view->hooks = std::move(collaborators);
    auto& sw = view->switchRows;
    view->hintToggle = AddSwitchRow(content, sw, "HintToggle", "option.autoHint",
                                    [view](bool on) { view->OnHintChanged(on); });
    view->difficultyToggle = AddSwitchRow(content, sw, "DifficultyToggle", "option.drawThree",
                                          [view](bool on) { view->OnDifficultyChanged(on); });
    view->leftHandToggle = AddSwitchRow(content, sw, "LeftHandToggle", "option.leftHand",
                                        [view](bool on) { view->OnLeftHandChanged(on); });
    view->soundToggle = AddSwitchRow(content, sw, "SoundToggle", "option.sound",
                                     [view](bool on) { view->OnSoundChanged(on); });
    view->notificationToggle =
        AddSwitchRow(content, sw, "NotificationToggle", "option.notification",
                     [view](bool on) { view->OnNotificationChanged(on); });
    view->magicWandOpenToggle = AddSwitchRow(content, sw, "MagicWandOpenToggle", "option.magicWand",
                                             [view](bool on) { view->OnMagicWandOpenChanged(on); });
    view->aotuBackdropToggle =
        AddSwitchRow(content, sw, "AotuBackdropToggle", "option.autoBackdrop",
                     [view](bool on) { view->OnAutoBackdropChanged(on); });
    view->winIndicatorToggle =
        AddSwitchRow(content, sw, "WinIndicatorToggle", "option.winIndicator",
                     [view](bool on) { view->OnWinIndicatorChanged(on); });
    view->solverHintToggle = AddSwitchRow(content, sw, "SolverHintToggle", "option.solverHint",
                                          [view](bool on) { view->OnSolverHintChanged(on); });
    auto& br = view->buttonRows;
    view->languageButton =
        AddButtonRow(content, br, "LanguageButton", "option.language", "Button-Blue");
    view->statisticsButton =
        AddButtonRow(content, br, "StatisticsButton", "option.statistics", "Button-Blue");
    view->guideButton = AddButtonRow(content, br, "GuideButton", "option.guide", "Button-Green");
    view->quitGameButton =
        AddButtonRow(content, br, "QuitGameButton", "option.quit", "Button-Orange");
    view->quitCellGo = br.back();
    root->SetActive(false);
    return root;
}

bool UIOption::RegisterPrefab(IUIOptionSettings* settings, UIOptionHooks collaborators) {
    return ui::RegisterPrefab(
        std::string("Prefabs/") + kAssetName,
        [settings, collaborators = std::move(collaborators)](engine::Node* parent) {
            return Create(parent, settings, collaborators);
        });
}

IUIOptionSettings* UIOption::Settings() const {
    if (!settings) KXLog::Warning("UIOption: no settings installed");
    return settings;
}

void UIOption::Init() {
    UIDialog::Init();
    if (languageButton) languageButton->onClick.AddListener([this] { OnLanguageClick(); });
    if (statisticsButton) statisticsButton->onClick.AddListener([this] { OnStatisticsClick(); });
    if (guideButton) guideButton->onClick.AddListener([this] { OnGuideClick(); });
    if (quitGameButton) quitGameButton->onClick.AddListener([this] { OnQuitGameClick(); });
}

void UIOption::SetSwitch(ui::UIToggleSwitch* sw, bool on) {
    if (!sw || !sw->toggle) return;
    // Showing the stored value is not a change: no handler runs.
    sw->toggle->SetIsOn(on, false);
    sw->ShowValue(on, false);
}

void UIOption::Refresh() {
    if (quitCellGo) quitCellGo->SetActive(hooks.isAndroid);
    if (IUIOptionSettings* s = Settings()) {
        SetSwitch(hintToggle, s->IsAutoHint());
        SetSwitch(difficultyToggle, s->GetDifficulty() == 3);
        SetSwitch(leftHandToggle, s->IsLeftHand());
        SetSwitch(soundToggle, s->IsPlaySound());
        SetSwitch(notificationToggle, s->GetNotification());
        SetSwitch(magicWandOpenToggle, s->IsMagicWanbOpen());
        SetSwitch(aotuBackdropToggle, s->IsAutoBackdrop());
        SetSwitch(winIndicatorToggle, s->IsWinIndicator());
        SetSwitch(solverHintToggle, s->IsSolverHint());
        if (!s->IsPlaySound() && hooks.muteAdSound) hooks.muteAdSound();
    }
    if (hooks.showGiftIcon) hooks.showGiftIcon();
}

void UIOption::Layout() {
    UIDialog::Layout();
    const float top = -kTopBarHeight - kFirstRowGap;
    // The switch rows keep their height while they fit the panel, and close up when not.
    int shownButtons = 0;
    for (const engine::Node* row : buttonRows) shownButtons += row->activeSelf() ? 1 : 0;
    const float panelHeight = isLandscape ? kLandscapePanelSize.y : kPortraitPanelSize.y;
    const float buttonsHeight =
        isLandscape ? 0.0f : kSectionGap + shownButtons * (kButtonRowHeight + kButtonRowGap);
    const float room = panelHeight + top - buttonsHeight - kFirstRowGap;
    const float rowHeight =
        switchRows.empty()
            ? kSwitchRowHeight
            : std::min(kSwitchRowHeight, room / static_cast<float>(switchRows.size()));
    if (isLandscape) {
        const float columnWidth = kLandscapePanelSize.x * 0.5f - 2 * kSideMargin;
        const float leftX = -kLandscapePanelSize.x * 0.25f;
        float y = top;
        for (engine::Node* row : switchRows) {
            PlaceTop(row, leftX, y, columnWidth, rowHeight);
            y -= rowHeight;
        }
        y = top;
        for (engine::Node* row : buttonRows) {
            PlaceTop(row, -leftX, y, columnWidth, kButtonRowHeight);
            y -= kButtonRowHeight + kButtonRowGap;
        }
        return;
    }
    const float width = kPortraitPanelSize.x - 2 * kSideMargin;
    float y = top;
    for (engine::Node* row : switchRows) {
        PlaceTop(row, 0.0f, y, width, rowHeight);
        y -= rowHeight;
    }
    y -= kSectionGap;
    for (engine::Node* row : buttonRows) {
        PlaceTop(row, 0.0f, y, width, kButtonRowHeight);
        y -= kButtonRowHeight + kButtonRowGap;
    }
}

void UIOption::OnHideAnimComplete() {
    UIDialog::OnHideAnimComplete();
    const int n = hooks.showIntiAfterOption ? hooks.showIntiAfterOption() : 0;
    const int opened = hooks.openOptionCount ? hooks.openOptionCount() : 0;
    if (n > 0 && opened > 0 && opened % n == 0 && hooks.requestInterstitial)
        hooks.requestInterstitial();
}

void UIOption::OnOrientationChanged(int value) {
    IUIOptionSettings* s = Settings();
    if (!s || value == s->GetScreenOrientation()) return;
    s->SetScreenOrientation(value);
    if (EventManager* bus = EventManager::Instance())
        bus->PostMessageData(MsgType::UI_Setting_Orientation_Changed, value);
}

void UIOption::OnHintChanged(bool on) {
    if (IUIOptionSettings* s = Settings()) s->SetAutoHint(on);
    Post(MsgType::UI_Setting_AutoHint_Changed);
}

void UIOption::OnDifficultyChanged(bool on) {
    // Stored for the next deal; the game in progress keeps its own draw mode.
    if (IUIOptionSettings* s = Settings()) s->SetDifficulty(on ? 3 : 1);
}

void UIOption::OnWinIndicatorChanged(bool on) {
    if (IUIOptionSettings* s = Settings()) s->SetWinIndicator(on);
}

void UIOption::OnSolverHintChanged(bool on) {
    if (IUIOptionSettings* s = Settings()) s->SetSolverHint(on);
}

void UIOption::OnLeftHandChanged(bool on) {
    if (IUIOptionSettings* s = Settings()) s->SetLeftHand(on);
    Post(MsgType::UI_Setting_LeftHand_Changed);
}

void UIOption::OnSoundChanged(bool on) {
    if (IUIOptionSettings* s = Settings()) s->SetSound(on);
    if (!on && hooks.muteAdSound) hooks.muteAdSound();
}

void UIOption::OnNotificationChanged(bool on) {
    if (IUIOptionSettings* s = Settings()) s->SetNotification(on);
    if (hooks.enableNotifications) hooks.enableNotifications(on);
}

void UIOption::OnMagicWandOpenChanged(bool on) {
    if (IUIOptionSettings* s = Settings()) s->SetMagicWanbOpen(on);
    Post(MsgType::UI_MagicWand_Refresh);
    if (hooks.reportMagicWandSwitch) hooks.reportMagicWandSwitch(on);
}

void UIOption::OnLanguageClick() {
    if (UIManager* manager = Manager()) manager->Show("UILanguages");
}

void UIOption::OnStatisticsClick() {
    if (UIManager* manager = Manager()) manager->Show("UIStatistics");
}

void UIOption::OnGuideClick() {
    if (UIManager* manager = Manager()) manager->Show("UITipGuide", kGuideStyleOption);
}

void UIOption::OnQuitGameClick() {
    UIMessageBox::Show(UIMessageBoxStyle::Quit, ui::Localized("option.quitGame"),
                       [quit = hooks.quitGame] {
                           if (quit) quit();
                       },
                       {});
}
