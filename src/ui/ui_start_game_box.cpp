/*
 * Builds a box of four choice tiles in front of an invisible button that covers the whole view,
 * sizes it for the orientation and turns a tap into an action. Create makes the node tree and
 * fills the view's pointers, Init connects the four tiles, Layout sizes them and Refresh sets what
 * depends on the game. Each choice must pass Choosable before it acts and ends in Hide, after
 * which Choosable turns further taps away. New game and replay share StartGame, where an
 * interstitial may delay the action; the daily challenge and more games open their view directly.
 */
#include "ui/ui_start_game_box.h"

#include "engine/components.h"
#include "foundation/event_manager.h"
#include "foundation/kx_log.h"
#include "foundation/msg_type.h"
#include "presentation/sound_res.h"
#include "ui/ui_manager.h"
#include "ui/ui_message_box_text.h"
#include "ui/ui_more_game.h"
#include "ui/ui_prefabs.h"
#include "ui/ui_widgets.h"

namespace {

// The two states in which there is a deal to replay; in any other state Refresh turns the replay
// tile off.
constexpr int kStateStarted = 1;
constexpr int kStatePlaying = 2;

// Anchor and pivot are both the bottom centre (see Create), so x = 0 centres the box and y is the
// gap below it: 160 in landscape, 217 in portrait.
constexpr engine::Vec2 kLandscapeBoxPos{0.0f, 160.0f};
constexpr engine::Vec2 kLandscapeBoxSize{1000.0f, 360.0f};
constexpr engine::Vec2 kLandscapeSpacing{50.0f, 10.0f};
constexpr engine::Vec2 kPortraitBoxPos{0.0f, 217.0f};
constexpr engine::Vec2 kPortraitBoxSize{510.0f, 560.0f};
// Zero spacing still leaves a visible gap, since each face is 20 units smaller than its cell.
constexpr engine::Vec2 kPortraitSpacing{0.0f, 0.0f};
constexpr float kTopPadding = 30.0f;
constexpr float kSidePadding = 20.0f;
constexpr float kDisabledAlpha = 0.4f;

struct Choice {
    const char* name;
    const char* icon;
    const char* key;
    const char* face;
};

// The cell size set here is provisional, as Layout replaces it. The face stretches with the cell,
// and the icon and label hang on its upper and lower edges, so they follow the change.
engine::Button* MakeChoice(engine::Node* grid, const Choice& choice) {
    engine::Node* cell = grid->AddChild(choice.name);
    cell->SetSize({200.0f, 240.0f});
    // SetChoiceEnabled dims the tile through this group, which fades face, icon and label
    // together.
    cell->AddComponent<engine::CanvasGroup>();
    engine::Node* face = cell->AddChild("Face");
    ui::Stretch(face);
    face->sizeDelta = {-20.0f, -20.0f};
    ui::AddImage(face, choice.face, ui::palette::kButton);
    auto* button = cell->AddComponent<engine::Button>();
    // The cell itself catches the pointer over its whole rectangle.
    cell->AddComponent<engine::Image>()->color = engine::Color::Clear();

    engine::Node* icon = face->AddChild("Icon");
    icon->SetSize({104.0f, 104.0f});
    icon->anchorMin = icon->anchorMax = {0.5f, 1.0f};
    icon->anchoredPosition = {0.0f, -80.0f};
    auto* iconImage = ui::AddImage(icon, choice.icon, ui::palette::kToggleKnob);
    iconImage->preserveAspect = true;
    iconImage->raycastTarget = false;

    engine::Text* label = ui::MakeLabel(face, "Label", "", {180.0f, 70.0f}, 28);
    label->bold = true;
    // A name on two lines stays inside its tile.
    label->lineSpacing = 0.88f;
    engine::Node* labelNode = label->node();
    labelNode->anchorMin = labelNode->anchorMax = {0.5f, 0.0f};
    labelNode->pivot = {0.5f, 0.0f};
    labelNode->anchoredPosition = {0.0f, 14.0f};
    ui::BindText(label, choice.key);
    return button;
}

// Locks a tile without hiding it: the button stops being interactable and the tile fades to 0.4. A
// null button is skipped.
void SetChoiceEnabled(engine::Button* button, bool enabled) {
    if (!button) return;
    button->interactable = enabled;
    if (auto* group = button->node()->GetComponent<engine::CanvasGroup>()) {
        group->alpha = enabled ? 1.0f : kDisabledAlpha;
    }
}

}  // namespace

engine::Node* UIStartGameBox::Create(engine::Node* parent, UIStartGameBoxHooks collaborators) {
    engine::Node* root = parent->AddChild(kAssetName);
    ui::Stretch(root);
    // Added before the box and so drawn behind it: the tiles get the pointer first, and this
    // button gets the taps beside the box.
    engine::Node* background = root->AddChild("Background");
    ui::Stretch(background);
    background->AddComponent<engine::Image>()->color = engine::Color::Clear();
    auto* backgroundButton = background->AddComponent<engine::Button>();

    engine::Node* box = root->AddChild("TipBox");
    box->anchorMin = box->anchorMax = {0.5f, 0.0f};
    box->pivot = {0.5f, 0.0f};
    box->SetSize(kPortraitBoxSize);
    box->anchoredPosition = kPortraitBoxPos;
    auto* boxImage = ui::AddImage(box, "Panel-Dark", ui::palette::kTopBar);

    engine::Node* grid = box->AddChild("Grid");
    ui::Stretch(grid);
    auto* layout = grid->AddComponent<engine::GridLayoutGroup>();
    layout->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
    layout->childAlignment = engine::TextAnchor::UpperCenter;

    auto* view = root->AddComponent<UIStartGameBox>();
    view->hooks = std::move(collaborators);
    view->newGameButton =
        MakeChoice(grid, {"NewGameButton", "Icon-Start", "menu.newGame", "Button-Green"});
    view->replayButton =
        MakeChoice(grid, {"ReplayButton", "Icon-Undo", "menu.replay", "Button-Blue"});
    view->dailyButton =
        MakeChoice(grid, {"DailyButton", "Icon-Daily", "menu.dailyChallenge", "Button-Orange"});
    view->winningDealButton =
        MakeChoice(grid, {"MoreGameButton", "Icon-Gift", "menu.moreGames", "Button-Blue"});

    // A badge on the upper right corner of the daily tile. As a child of the tile it moves and
    // fades with it, and it takes no pointer input, so a tap on it still counts for the tile.
    engine::Node* marker = view->dailyButton->node()->AddChild("DailyTip");
    marker->SetSize({40.0f, 40.0f});
    marker->anchorMin = marker->anchorMax = {1.0f, 1.0f};
    marker->anchoredPosition = {-30.0f, -30.0f};
    ui::AddImage(marker, "Badge-Red", ui::palette::kCloseButton)->raycastTarget = false;

    view->tipBoxTrans = box;
    view->box = box;
    view->gridTrans = grid;
    view->tipBoxBgImage = boxImage;
    view->tipBogGrid = layout;
    view->dailyTipGo = marker;
    view->uiAnimation = box->AddComponent<UIAnimation>();
    view->scaleBoxFromZero = false;
    view->openClip = ui::AnimClips::TipBoxOpen;
    view->closeClip = ui::AnimClips::TipBoxClose;
    view->openSound = SoundRes::main_menu_slide_in;
    view->closeSound = SoundRes::main_menu_slide_out;
    backgroundButton->onClick.AddListener([view] { view->OnBackgroundClick(); });
    root->SetActive(false);
    return root;
}

bool UIStartGameBox::RegisterPrefab(UIStartGameBoxHooks collaborators) {
    return ui::RegisterPrefab(std::string("Prefabs/") + kAssetName,
                              [collaborators = std::move(collaborators)](engine::Node* parent) {
                                  // The hooks are copied, not moved, so that the registered
                                  // factory can build the view more than once.
                                  return Create(parent, collaborators);
                              });
}

void UIStartGameBox::Init() {
    if (newGameButton) newGameButton->onClick.AddListener([this] { OnNewGameClick(); });
    if (replayButton) replayButton->onClick.AddListener([this] { OnReplayClick(); });
    if (dailyButton) dailyButton->onClick.AddListener([this] { OnDailyClick(); });
    if (winningDealButton) winningDealButton->onClick.AddListener([this] { OnMoreGameClick(); });
}

void UIStartGameBox::Layout() {
    if (!tipBoxTrans || !tipBogGrid) return;
    const engine::Vec2 size = isLandscape ? kLandscapeBoxSize : kPortraitBoxSize;
    const engine::Vec2 spacing = isLandscape ? kLandscapeSpacing : kPortraitSpacing;
    const int columns = isLandscape ? 4 : 2;
    // The four tiles make one row of four in landscape and two rows of two in portrait.
    const int rows = 4 / columns;
    tipBoxTrans->SetSize(size);
    tipBoxTrans->anchoredPosition = isLandscape ? kLandscapeBoxPos : kPortraitBoxPos;
    if (gridTrans) gridTrans->anchoredPosition = {0.0f, 0.0f};
    tipBogGrid->spacing = spacing;
    tipBogGrid->padding = {kSidePadding, kSidePadding, kTopPadding, kSidePadding};
    tipBogGrid->constraintCount = columns;
    // What padding and spacing leave is shared out evenly. Portrait: (510 - 40 - 0) / 2 = 235 wide
    // and (560 - 50 - 0) / 2 = 255 high. Landscape: (1000 - 40 - 150) / 4 = 202.5 wide and 360 -
    // 50 = 310 high.
    const float cellW = (size.x - 2 * kSidePadding - (columns - 1) * spacing.x) / columns;
    const float cellH = (size.y - kTopPadding - kSidePadding - (rows - 1) * spacing.y) / rows;
    tipBogGrid->cellSize = {cellW, cellH};
    for (engine::Button* b : {newGameButton, replayButton, dailyButton, winningDealButton})
        if (b) b->node()->SetSize({cellW, cellH});
    tipBogGrid->Rebuild();
}

void UIStartGameBox::Refresh() {
    // Without the hook the state counts as 0, which leaves replay off.
    const int state = hooks.gameState ? hooks.gameState() : 0;
    SetChoiceEnabled(replayButton, state == kStateStarted || state == kStatePlaying);
    // The badge shows while today's game is unsolved; without the hook it stays hidden.
    if (dailyTipGo)
        dailyTipGo->SetActive(hooks.isTodayDailySolved ? !hooks.isTodayDailySolved() : false);
}

bool UIStartGameBox::Choosable() const { return isActived && !IsClosing(); }

void UIStartGameBox::OnBackgroundClick() {
    if (Choosable()) Hide();
}

void UIStartGameBox::StartGame(const char* message, const char* click) {
    if (!Choosable()) return;
    std::string name = message;
    std::string report = click;
    // The continuation may run long after this call, when an interstitial closes, so it holds its
    // own copies of the strings and the report hook and does not touch the view. Without an event
    // manager the message is dropped, but the click is still reported.
    auto continuation = [name, report, reportClick = hooks.reportPlayClick] {
        if (EventManager* bus = EventManager::Instance()) bus->PostMessage(name);
        if (reportClick) reportClick(report);
    };
    // True means the ad layer has taken the continuation and will run it; running it here too
    // would start the game twice. With no hook, or no ad to show, it runs at once, before the box
    // begins to close.
    const bool deferred = hooks.showInterstitial && hooks.showInterstitial(continuation);
    if (!deferred) continuation();
    Hide();
}

void UIStartGameBox::OnNewGameClick() { StartGame(MsgType::UI_Menu_NewGame, "new_game"); }

void UIStartGameBox::OnReplayClick() {
    // Repeats the lock set by Refresh, so that a direct call cannot replay without a deal either.
    if (replayButton && !replayButton->interactable) return;
    StartGame(MsgType::UI_Menu_Replay, "replay");
}

void UIStartGameBox::OnDailyClick() {
    if (!Choosable()) return;
    // No interstitial comes first here. Without a manager nothing opens, yet the click is reported
    // and the box closes.
    if (UIManager* manager = Manager()) manager->Show("UIDaily");
    if (hooks.reportPlayClick) hooks.reportPlayClick("daily");
    Hide();
}

void UIStartGameBox::OnMoreGameClick() {
    if (!Choosable()) return;
    if (UIManager* manager = Manager()) manager->Show(UIMoreGame::kAssetName);
    if (hooks.reportPlayClick) hooks.reportPlayClick("more_game");
    Hide();
}
