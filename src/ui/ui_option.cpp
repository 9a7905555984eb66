#include "ui/ui_option.h"

#include <algorithm>

#include "engine/components.h"
#include "foundation/event_manager.h"
#include "foundation/kx_log.h"
#include "foundation/msg_type.h"
#include "presentation/i18n_manager.h"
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
constexpr int kSwitchFontSize = 30;
// The row's width the switch and its gap take, right of the label.
constexpr float kSwitchRoom = 120.0f;
constexpr float kLabelOverhang = 7.0f;
constexpr float kLabelLineSpacing = 0.9f;
// A switch row whose label takes two lines at the row's size is this tall; one-line rows give
// up height first (down to kMinRowHeight) when the panel cannot hold them all.
constexpr float kTwoLineRowHeight = 78.0f;
constexpr float kMinRowHeight = 52.0f;
// The label's lines are measured a little narrower than drawn, so that a line that only just
// fits at the reference scale does not break at another.
constexpr float kMeasureSlack = 6.0f;
// The portrait panel keeps its foot free for the self-promotion gift icon (centred 56 above
// the panel's edge, 90 high).
constexpr engine::Vec2 kOptionsPanelPos = UIOption::kOptionsPanelPos;
constexpr engine::Vec2 kOptionsPanelSize = UIOption::kOptionsPanelSize;
constexpr float kGiftFoot = 88.0f;

// The height each switch row asks for in a column `width` wide.
std::vector<float> WantedHeights(const std::vector<engine::Node*>& rows, float width) {
    std::vector<float> wanted;
    for (const engine::Node* row : rows) {
        const engine::Node* label = row->Find("Label");
        const auto* text = label ? label->GetComponent<engine::Text>() : nullptr;
        const bool twoLines = text && ui::LineCount(*text, width - kSwitchRoom - kMeasureSlack) > 1;
        wanted.push_back(twoLines ? kTwoLineRowHeight : kSwitchRowHeight);
    }
    return wanted;
}

// Heights that fit `room`: as wanted when they do; else the one-line rows closed up to what is
// left (not below kMinRowHeight); else every row in proportion.
std::vector<float> FitHeights(std::vector<float> heights, float room) {
    float total = 0.0f, tall = 0.0f;
    int plain = 0;
    for (float h : heights) {
        total += h;
        if (h > kSwitchRowHeight) tall += h;
        else ++plain;
    }
    if (total <= room || heights.empty()) return heights;
    if (plain > 0 && (room - tall) / static_cast<float>(plain) >= kMinRowHeight) {
        const float h = (room - tall) / static_cast<float>(plain);
        for (float& height : heights)
            if (height <= kSwitchRowHeight) height = h;
        return heights;
    }
    for (float& height : heights) height *= room / total;
    return heights;
}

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
        ui::MakeLabel(row, "Label", "", {0.0f, 0.0f}, kSwitchFontSize, ui::palette::kDarkLabel);
    ui::Stretch(label->node());
    // All the row's width but the switch's; a label too long for one line wraps to two at the
    // row's size, the lines closer together and the box reaching a little past the row's edges
    // (into the empty space above and below the letters).
    label->node()->sizeDelta = {-kSwitchRoom, 2 * kLabelOverhang};
    label->node()->anchoredPosition = {-kSwitchRoom / 2 + 5.0f, 0.0f};
    label->lineSpacing = kLabelLineSpacing;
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

std::string UIOption::CurrentLanguage() {
    return I18NManager::Exists() ? I18NManager::Instance()->GetLanguage() : std::string();
}

void UIOption::LateUpdate(float) {
    if (IsActive() && CurrentLanguage() != laidOutLanguage_) Layout();
}

void UIOption::Layout() {
    UIDialog::Layout();
    laidOutLanguage_ = CurrentLanguage();
    if (!isLandscape) PlacePanel(kOptionsPanelPos, kOptionsPanelSize);
    // A turn of the window while the dialog is up: the gift icon is asked again, since what it
    // may show depends on the orientation (Refresh asks on every opening).
    if (IsActive() && hooks.showGiftIcon) hooks.showGiftIcon();
    // Set here too, as the first layout comes before the first Refresh.
    if (quitCellGo) quitCellGo->SetActive(hooks.isAndroid);
    const float top = -kTopBarHeight - kFirstRowGap;
    const float panelHeight = isLandscape ? kLandscapePanelSize.y : kOptionsPanelSize.y;
    const float bottom = -panelHeight + kFirstRowGap;  // the lowest edge a row may reach
    int shownButtons = 0;
    for (const engine::Node* row : buttonRows) shownButtons += row->activeSelf() ? 1 : 0;
    const float buttonsHeight = shownButtons * (kButtonRowHeight + kButtonRowGap);
    if (isLandscape) {
        // Two columns: the switches on the left, the buttons on the right. Switches that do not
        // fit the left column at the height they ask for go on under the buttons; when they fit
        // nowhere, the left column holds them all, closed up.
        const float columnWidth = kLandscapePanelSize.x * 0.5f - 2 * kSideMargin;
        const float leftX = -kLandscapePanelSize.x * 0.25f;
        const float underButtons = top - buttonsHeight - kSectionGap;
        std::vector<float> heights = WantedHeights(switchRows, columnWidth);
        std::vector<engine::Vec2> places;  // x and top of each row
        float y = top;
        bool right = false;
        for (float h : heights) {
            if (!right && y - h < bottom) {
                right = true;
                y = underButtons;
            }
            if (right && y - h < bottom) break;
            places.push_back({right ? -leftX : leftX, y});
            y -= h;
        }
        if (places.size() < switchRows.size()) {
            heights = FitHeights(std::move(heights), top - bottom);
            places.clear();
            y = top;
            for (float h : heights) {
                places.push_back({leftX, y});
                y -= h;
            }
        }
        for (size_t i = 0; i < switchRows.size(); ++i)
            PlaceTop(switchRows[i], places[i].x, places[i].y, columnWidth, heights[i]);
        y = top;
        for (engine::Node* row : buttonRows) {
            PlaceTop(row, -leftX, y, columnWidth, kButtonRowHeight);
            if (row->activeSelf()) y -= kButtonRowHeight + kButtonRowGap;
        }
        return;
    }
    // One column: the switches, then the buttons, then the gift icon's foot.
    const float width = kOptionsPanelSize.x - 2 * kSideMargin;
    const float room = top - bottom - kGiftFoot - kSectionGap - buttonsHeight;
    const std::vector<float> heights = FitHeights(WantedHeights(switchRows, width), room);
    float y = top;
    for (size_t i = 0; i < switchRows.size(); ++i) {
        PlaceTop(switchRows[i], 0.0f, y, width, heights[i]);
        y -= heights[i];
    }
    y -= kSectionGap;
    for (engine::Node* row : buttonRows) {
        PlaceTop(row, 0.0f, y, width, kButtonRowHeight);
        if (row->activeSelf()) y -= kButtonRowHeight + kButtonRowGap;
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
