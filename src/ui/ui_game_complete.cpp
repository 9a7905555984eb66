/*
 * Builds the win screen in code and carries a win's result on to the next game or the calendar.
 * Refresh writes the UDGameScore into the labels, picks one of two button groups and, for a daily
 * game, has UpdateDaily store the day and prepare the reward. Active starts the picture's
 * entrance, whose end callback starts BadgeRoutine. Both button handlers call Hide last, because
 * Hide runs the resetGameScore hook. Refresh, Hide, OnWinAnimCallback and OnDestroy share the
 * handle badges_ and stop a running routine, so at most one badge sequence runs.
 */
#include "ui/ui_game_complete.h"

#include "engine/engine.h"
#include "engine/tween.h"
#include "foundation/msg_type.h"
#include "presentation/sound_res.h"
#include "ui/ui_game_complete_anim.h"
#include "ui/ui_manager.h"
#include "ui/ui_menu_kit.h"
#include "ui/ui_prefabs.h"
#include "ui/ui_widgets.h"

namespace {

using engine::Color;
using engine::TextAnchor;
using engine::Vec2;
using ui::menukit::MakeText;
using ui::menukit::Tr;

constexpr Vec2 kPanelSize{600.0f, 470.0f};
constexpr Vec2 kWinImageSize{560.0f, 150.0f};
constexpr Vec2 kButtonSize{320.0f, 88.0f};
constexpr float kButtonY = -170.0f;
// Badges are drawn at four times their shown size and scaled down, so they stay sharp while
// they grow.
constexpr float kBadgeNaturalSize = 400.0f;
constexpr Color kCaption = Color::FromRGBA8(128, 136, 148);
constexpr Color kValue = Color::FromRGBA8(40, 44, 52);
constexpr Color kGold = Color::FromRGBA8(255, 210, 84);
constexpr Color kShadow = Color::FromRGBA8(60, 36, 0, 170);

engine::Text* Cell(engine::Node* panel, const char* name, const char* key, const char* caption,
                   Vec2 at, int valueSize) {
    engine::Node* cell = panel->AddChild(name);
    cell->SetSize({260.0f, 90.0f});
    cell->anchoredPosition = at;
    engine::Text* title =
        MakeText(cell, "Caption", Tr(key, caption), {260.0f, 28.0f}, 22, kCaption);
    title->node()->anchoredPosition = {0.0f, 26.0f};
    engine::Text* value =
        MakeText(cell, "Value", "0", {260.0f, valueSize + 8.0f}, valueSize, kValue, true);
    value->node()->anchoredPosition = {0.0f, -12.0f};
    return value;
}

// The caption hangs from the row's left edge and the value from its right one. Their widths, 300
// and 200, add up to the row's 500, so the boxes meet without overlapping.
engine::Text* Row(engine::Node* panel, const char* name, const char* key, const char* caption,
                  float y) {
    engine::Node* row = panel->AddChild(name);
    row->SetSize({500.0f, 44.0f});
    row->anchoredPosition = {0.0f, y};
    engine::Text* title = MakeText(row, "Caption", Tr(key, caption), {300.0f, 44.0f}, 26, kCaption,
                                   false, TextAnchor::MiddleLeft);
    title->node()->anchorMin = title->node()->anchorMax = {0.0f, 0.5f};
    title->node()->pivot = {0.0f, 0.5f};
    engine::Text* value =
        MakeText(row, "Value", "0", {200.0f, 44.0f}, 30, kValue, true, TextAnchor::MiddleRight);
    value->node()->anchorMin = value->node()->anchorMax = {1.0f, 0.5f};
    value->node()->pivot = {1.0f, 0.5f};
    return value;
}

// The badge starts at scale 0, active but not seen, until BadgeRoutine grows it to kBadgeScale:
// 400 units at 0.3 show as 120. Sizes and offsets in here are in the unscaled space.
engine::Node* Badge(engine::Node* panel, const char* name, const char* sprite, const char* key,
                    const char* caption, Vec2 at, float rotation) {
    engine::Node* badge = panel->AddChild(name);
    badge->SetSize({kBadgeNaturalSize, kBadgeNaturalSize});
    badge->anchoredPosition = at;
    badge->localRotation = rotation;
    badge->localScale = {0.0f, 0.0f};
    engine::Node* picture = badge->AddChild("Picture");
    picture->SetSize({300.0f, 300.0f});
    picture->anchoredPosition = {0.0f, 40.0f};
    engine::Image* image = ui::AddImage(picture, sprite, kGold);
    image->raycastTarget = false;
    image->preserveAspect = true;
    engine::Node* ribbon = badge->AddChild("Ribbon");
    ribbon->SetSize({440.0f, 120.0f});
    ribbon->anchoredPosition = {0.0f, -130.0f};
    ui::AddImage(ribbon, "Button-Orange", Color::FromRGBA8(240, 138, 28))->raycastTarget = false;
    engine::Text* label =
        MakeText(ribbon, "Label", Tr(key, caption), {420.0f, 110.0f}, 58, Color::White(), true);
    // A long translation takes two lines of the ribbon, close together and inside its band.
    label->wrap = true;
    label->lineSpacing = 0.85f;
    ui::Stretch(label->node());
    label->node()->sizeDelta = {-24.0f, -24.0f};
    return badge;
}

// Wraps the button in a group that Refresh can switch on or off. Both groups are placed at
// kButtonY, one on top of the other, so only one may be active at a time.
engine::Node* ButtonGroup(engine::Node* panel, const char* name, const char* buttonName,
                          const char* key, const char* caption, const char* sprite,
                          engine::Button** button) {
    engine::Node* group = panel->AddChild(name);
    group->SetSize(kButtonSize);
    group->anchoredPosition = {0.0f, kButtonY};
    *button = ui::MakeButton(group, buttonName, Tr(key, caption), kButtonSize, {}, sprite);
    if (engine::Text* label = (*button)->node()->Find("Label")->GetComponent<engine::Text>()) {
        label->bold = true;
        label->fontSize = 36;
    }
    return group;
}

// Calling an empty std::function throws std::bad_function_call; the test turns an unset hook into
// a no-op.
void Run(const std::function<void()>& hook) {
    if (hook) hook();
}

}  // namespace

UIGameComplete* UIGameComplete::Create(engine::Node* parent, UIGameCompleteHooks collaborators) {
    engine::Node* root = parent->AddChild("UIGameComplete");
    ui::Stretch(root);
    root->SetActive(false);
    auto* view = root->AddComponent<UIGameComplete>();
    view->hooks = std::move(collaborators);

    engine::Node* mask = root->AddChild("Mask");
    mask->SetSize({1280.0f, 1280.0f});
    ui::AddImage(mask, "", ui::palette::kMask);

    engine::Node* panel = ui::MakePanel(root, "Panel", kPanelSize);
    panel->AddComponent<engine::CanvasGroup>();
    view->uiPanel = panel;
    // The score in large type under its caption, moves and time side by side below it.
    view->scoreText = Cell(panel, "Score", "win.score", "Score", {0.0f, 150.0f}, 64);
    view->moveText = Cell(panel, "Moves", "win.moves", "Moves", {-140.0f, 56.0f}, 36);
    view->timeText = Cell(panel, "Time", "win.time", "Time", {140.0f, 56.0f}, 36);
    engine::Node* divider = panel->AddChild("Divider");
    divider->SetSize({520.0f, 2.0f});
    divider->anchoredPosition = {0.0f, 2.0f};
    divider->AddComponent<engine::Image>()->color = Color::FromRGBA8(214, 219, 226);
    view->recordScoreText = Row(panel, "Record", "win.record", "Best score", -34.0f);
    view->todayText = Row(panel, "Today", "win.today", "Today's best", -80.0f);

    view->nomalBtns = ButtonGroup(panel, "NomalBtns", "NewGameButton", "win.newGame", "New game",
                                  "Button-Green", &view->newGameButton);
    view->dailyBtns = ButtonGroup(panel, "DailyBtns", "DailyCompleteButton", "win.dailyComplete",
                                  "Back to calendar", "Button-Blue", &view->dailyCompleteButton);
    view->dailyBtns->SetActive(false);

    // Stamped over the panel's upper corners.
    view->todayBestGo = Badge(panel, "TodayBest", "Star-Selected", "win.todayBest", "Best today!",
                              {-262.0f, 160.0f}, 14.0f);
    view->recordBestGo = Badge(panel, "RecordBest", "Crown", "win.newRecord", "New record!",
                               {262.0f, 160.0f}, -14.0f);

    // The win picture: a trophy beside the title, hung from its top edge. Its content is one
    // child, so that the entrance scales it about its centre.
    engine::Node* win = root->AddChild("WinImage");
    win->SetSize(kWinImageSize);
    win->pivot = {0.5f, 1.0f};
    engine::Node* stamp = win->AddChild("Stamp");
    stamp->SetSize(kWinImageSize);
    engine::Node* trophy = stamp->AddChild("Trophy");
    trophy->SetSize({128.0f, 128.0f});
    trophy->anchoredPosition = {-205.0f, 0.0f};
    ui::AddImage(trophy, "Badge-Trophy", kGold)->raycastTarget = false;
    // The shadow is a second copy of the title, 3 units to the right and 4 down (63 against 60, -4
    // against 0). Text, box and font sizes must stay the same in both, or the copies no longer
    // line up.
    engine::Text* shadow =
        MakeText(stamp, "Shadow", Tr("win.title", "You won!"), {420.0f, 110.0f}, 84, kShadow, true);
    shadow->node()->anchoredPosition = {63.0f, -4.0f};
    engine::Text* title =
        MakeText(stamp, "Title", Tr("win.title", "You won!"), {420.0f, 110.0f}, 84, kGold, true);
    title->node()->anchoredPosition = {60.0f, 0.0f};
    // The stamp's one line gives way to a long translation.
    constexpr int kStampMinFontSize = 40;
    shadow->minFontSize = title->minFontSize = kStampMinFontSize;
    view->winImageTrans = win;
    // The animation scales its own node, so it sits on the stamp, while Layout moves WinImage:
    // scale and place are written on different nodes. The fade needs the CanvasGroup that was
    // added to the panel above.
    auto* anim = stamp->AddComponent<UIGameCompleteAnim>();
    anim->fadeGroup = panel->GetComponent<engine::CanvasGroup>();
    view->animCallback = anim;
    return view;
}

bool UIGameComplete::RegisterPrefab(UIGameCompleteHooks collaborators) {
    UIGameCompleteAnim::RegisterClip();
    return ui::RegisterPrefab(kPrefabPath,
                              [collaborators = std::move(collaborators)](engine::Node* parent) {
                                  return Create(parent, collaborators)->node();
                              });
}

// Joins the built parts to their handlers. The end callback is the only link from the entrance to
// the badges: without it the picture settles and no badge appears.
void UIGameComplete::Init() {
    UIManager* manager = Manager();
    if (manager) SetupMask(manager->MaxReferenceScreenSize());
    if (newGameButton) newGameButton->onClick.AddListener([this] { OnNewGameButtonClick(); });
    if (dailyCompleteButton)
        dailyCompleteButton->onClick.AddListener([this] { OnDailyCompleteButtonClick(); });
    if (animCallback) animCallback->endCallback = [this] { OnWinAnimCallback(); };
}

void UIGameComplete::Layout() {
    if (uiPanel)
        uiPanel->anchoredPosition = {0.0f, isLandscape ? kPanelYLandscape : kPanelYPortrait};
    if (winImageTrans) {
        winImageTrans->anchoredPosition = {0.0f,
                                           isLandscape ? kWinImageYLandscape : kWinImageYPortrait};
        winImageTrans->z = 0.0f;
    }
    // What the gift icon may show depends on the orientation (Refresh asks on every showing).
    if (IsActive() && hooks.showGiftIcon) hooks.showGiftIcon();
}

void UIGameComplete::Active() {
    UIView::Active();
    if (animCallback) animCallback->Play();
}

const UDGameScore& UIGameComplete::Score() const {
    static const UDGameScore kNone;
    const UDGameScore* score = DataAs<UDGameScore>();
    return score ? *score : kNone;
}

void UIGameComplete::Refresh() {
    // The order matters. A routine left in its pause could still grow the record badge after the
    // reset, and a live tween would write over the zero scale, so the routine stops first, then
    // the tweens are killed, then the scale is cleared.
    if (engine::HasCurrent() && badges_) engine::Current().Routines().Stop(badges_);
    badges_ = {};
    for (engine::Node* badge : {todayBestGo, recordBestGo}) {
        if (!badge) continue;
        engine::KillTweens(badge);
        badge->localScale = {0.0f, 0.0f};
    }
    // The flag means the sound was already played in this showing, so a further Refresh stays
    // silent. Hide clears it for the next win.
    if (!soundPlay) {
        soundPlay = true;
        if (UIManager* manager = Manager()) manager->PlaySound(SoundRes::victory);
    }
    const UDGameScore& score = Score();
    if (scoreText) scoreText->text = std::to_string(score.score);
    if (moveText) moveText->text = std::to_string(score.steps);
    if (timeText) timeText->text = score.time;
    if (recordScoreText) recordScoreText->text = std::to_string(score.record);
    if (todayText) todayText->text = std::to_string(score.today);
    // Both groups go off first, so a screen reused after a game of the other kind does not show
    // two buttons in one place. Type 1 then brings back the calendar button, any other type the
    // new game button.
    if (nomalBtns) nomalBtns->SetActive(false);
    if (dailyBtns) dailyBtns->SetActive(false);
    if (score.type == kDailyType) {
        UpdateDaily();
        if (dailyBtns) dailyBtns->SetActive(true);
    } else if (nomalBtns) {
        nomalBtns->SetActive(true);
    }
    if (hooks.showGiftIcon) hooks.showGiftIcon();
}

void UIGameComplete::Hide() {
    soundPlay = false;
    if (engine::HasCurrent() && badges_) engine::Current().Routines().Stop(badges_);
    badges_ = {};
    if (animCallback) animCallback->Stop();
    Run(hooks.resetGameScore);
    UIView::Hide();
}

void UIGameComplete::OnDestroy() {
    if (engine::HasCurrent() && badges_) engine::Current().Routines().Stop(badges_);
}

// Months outside 1 to 12 give 0, which also keeps the table index within 0 to 11. Century years
// are leap years only when divisible by 400: February has 29 days in 2024 and 2000, but 28 in
// 1900.
int UIGameComplete::DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Chooses the calendar's reward and stores a first win. The lookups come before dailyStoreScore,
// so the count leaves out the day just won: 9 means this is the 10th. In a 30-day month 29 solved
// days give the last medal (29 + 1 == 30), while 12 give a crown. A day solved before gets no
// reward and is not stored again.
void UIGameComplete::UpdateDaily() {
    const UDGameScore& score = Score();
    UDDaily daily;
    daily.date = score.date;
    daily.showMedalIndex = -1;
    const bool solvedBefore = hooks.dailySolved && hooks.dailySolved(score.date);
    if (!solvedBefore) {
        const int solved =
            hooks.dailySolvedCount ? hooks.dailySolvedCount(score.date.year, score.date.month) : 0;
        const int days = DaysInMonth(score.date.year, score.date.month);
        if (solved == 9 || solved == 19 || solved + 1 == days) {
            daily.showMedalIndex = solved == 9 ? 0 : solved == 19 ? 1 : 2;
            daily.showMedalAnim = true;
        } else {
            daily.showCrownAnim = true;
        }
        if (hooks.dailyStoreScore) hooks.dailyStoreScore(score.date, score.score);
    }
    currentUDDaily = daily;
}

// The two flags go into the coroutine by value, so it does not need the score again after its
// pause. An older routine is stopped before its handle is overwritten, since it could not be
// reached afterwards.
void UIGameComplete::OnWinAnimCallback() {
    const UDGameScore& score = Score();
    if (!engine::HasCurrent()) return;
    if (badges_) engine::Current().Routines().Stop(badges_);
    badges_ = engine::Current().Routines().Start(
        BadgeRoutine(score.isBestToday, score.isBestRecord), node());
}

// The routine ends as soon as it has started the record badge's tween, so this can be false while
// that badge is still growing.
bool UIGameComplete::IsBadgeRoutineRunning() const {
    return badges_ && engine::HasCurrent() && engine::Current().Routines().IsRunning(badges_);
}

// With both flags set, today's badge grows from 0 to 0.5 s after the entrance and the record badge
// from 0.5 to 1.0 s. With only a record the pause is skipped and that badge starts at once.
// OutBack carries the scale a little past 0.3 before it settles.
engine::Routine UIGameComplete::BadgeRoutine(bool today, bool record) {
    const Vec2 shown{kBadgeScale, kBadgeScale};
    if (today && todayBestGo) {
        engine::Scale(todayBestGo, shown, kBadgeGrow)->SetEase(engine::Ease::OutBack);
        co_await engine::Wait(kBadgePause);
    }
    if (record && recordBestGo)
        engine::Scale(recordBestGo, shown, kBadgeGrow)->SetEase(engine::Ease::OutBack);
}

// shouldAskRating is called only when both rating hooks are set, so it is not consulted if no
// dialog could follow. With the dialog, StartNewGame runs from the close callback, possibly after
// the Hide below, and the captured view must still exist then.
void UIGameComplete::OnNewGameButtonClick() {
    const int totalWins = Score().totalWin;
    if (hooks.shouldAskRating && hooks.showRating && hooks.shouldAskRating(totalWins)) {
        // The rating dialog is interruption enough: the new game follows it without an ad.
        hooks.showRating([this] { StartNewGame(false); });
    } else {
        StartNewGame(true);
    }
    Hide();
}

// The step and the state change go out at once; only the message asking for the new game may wait
// for an ad. When showInterstitial returns true, it has taken over the callback and this returns;
// when it returns false, the callback runs here.
void UIGameComplete::StartNewGame(bool showInti) {
    if (hooks.reportStep) hooks.reportStep(kNewGameStep);
    Run(hooks.setGameStateUnStart);
    const int fallbackType = Score().type;
    // The current type is asked when this runs, which may be after an ad and after Hide has reset
    // the score, so the fallback is copied beforehand. Type 2 posts the winnable message, 0 and 1
    // the plain one.
    auto next = [this, fallbackType] {
        const int type = hooks.currentGameType ? hooks.currentGameType() : fallbackType;
        ui::menukit::Post(type == kWinnableType ? MsgType::UI_Menu_NewWinableGame
                                                : MsgType::UI_Menu_NewGame);
    };
    if (showInti && hooks.showInterstitial && hooks.showInterstitial(next)) return;
    next();
}

// Only a daily game sets the state back here. The calendar receives the reward as UpdateDaily left
// it, and is shown before this screen hides.
void UIGameComplete::OnDailyCompleteButtonClick() {
    if (Score().type == kDailyType) Run(hooks.setGameStateUnStart);
    if (UIManager* manager = Manager()) manager->Show("UIDaily", currentUDDaily);
    Hide();
}
