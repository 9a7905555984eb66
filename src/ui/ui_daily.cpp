/*
 * Builds and runs the daily calendar dialog: a month of day cells, a medal bar, the selected day's
 * statistics and the button that starts its deal. Create makes the node tree, Init adds the cells
 * and wires the clicks, and Refresh chooses the month to show. ShowMonthCalendar repaints the
 * cells and picks a day, and that selection drives the statistics and the choice of button.
 * Scores, counts and the remembered month come through optional hooks. A reward routine can play
 * over the calendar; refreshing, closing or destroying the dialog stops it.
 */
#include "ui/ui_daily.h"

#include <algorithm>
#include <string_view>

#include "engine/engine.h"
#include "foundation/event_manager.h"
#include "foundation/kx_log.h"
#include "foundation/msg_type.h"
#include "presentation/i18n_manager.h"
#include "ui/ui_daily_day_item.h"
#include "ui/ui_daily_rewards.h"
#include "ui/ui_daily_timings.h"
#include "ui/ui_menu_kit.h"
#include "ui/ui_message_box_text.h"
#include "ui/ui_prefabs.h"
#include "ui/ui_widgets.h"

namespace {

using engine::Color;
using engine::Vec2;
using ui::menukit::MakeText;

constexpr Vec2 kCalendarBlockSize{620.0f, 560.0f};
constexpr Vec2 kInfoBlockSize{600.0f, 400.0f};
constexpr Vec2 kCellSpacing{4.0f, 4.0f};
constexpr float kMonthBarY = 245.0f;
constexpr float kWeekdaysY = 192.0f;
constexpr float kGridTop = 170.0f;
// Shared by the track and the medals above it: UpdateMetalBar turns a day count into an x with
// this width, so both stay aligned.
constexpr float kTrackWidth = 500.0f;
constexpr float kTrackY = -30.0f;
constexpr float kMedalIconY = 22.0f;
constexpr float kButtonY = -270.0f;
constexpr Vec2 kButtonSize{300.0f, 84.0f};
// Where the two blocks sit in the panel (relative to its centre) for each orientation.
constexpr Vec2 kPortraitCalendarAt{0.0f, 189.0f};
constexpr Vec2 kPortraitInfoAt{0.0f, -193.0f};
constexpr Vec2 kLandscapeCalendarAt{-300.0f, -36.0f};
constexpr Vec2 kLandscapeInfoAt{310.0f, 142.0f};

constexpr Color kTitleInk = Color::FromRGBA8(40, 44, 52);
constexpr Color kWeekdayInk = Color::FromRGBA8(110, 118, 130);
constexpr Color kTrack = Color::FromRGBA8(210, 214, 220);
constexpr Color kMedalSlot = Color::FromRGBA8(0, 0, 0, 40);
constexpr Color kCalendarBack = Color::FromRGBA8(236, 239, 243);

// Fills the values into the translated text. Without a running engine or a language manager the
// key itself is returned, so callers get a string either way.
std::string Localized(std::string_view key, const std::vector<std::string>& values) {
    I18NManager* i18n = engine::HasCurrent() ? I18NManager::Instance() : nullptr;
    return i18n ? i18n->Localize(key, values) : std::string(key);
}

// Shows "<color=#rrggbb>body</color>" as the body drawn in that colour; other text as it is.
void ShowColored(engine::Text* text, const std::string& markup) {
    if (!text) return;
    constexpr std::string_view kOpen = "<color=#";
    const size_t close = markup.rfind(UIDaily::kColorClose);
    // The opener has 8 characters, so the hex digits take indexes 8 to 13, the '>' must be at 14
    // and the body starts at 15. The length is tested first so that index 14 exists.
    if (markup.rfind(kOpen, 0) == 0 && markup.size() >= kOpen.size() + 7 &&
        markup[kOpen.size() + 6] == '>' && close != std::string::npos) {
        // The six characters must be hex digits, as stoul throws when it can read no number. For
        // example ff8000 splits into red 255, green 128 and blue 0.
        const unsigned long rgb = std::stoul(markup.substr(kOpen.size(), 6), nullptr, 16);
        text->color = Color::FromRGBA8((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
        const size_t start = kOpen.size() + 7;
        text->text = markup.substr(start, close - start);
    } else {
        // Only the text changes here; the colour stays as it was last set.
        text->text = markup;
    }
    ui::TagWithLanguage(text);
}

engine::Node* Block(engine::Node* parent, const char* name, Vec2 size) {
    engine::Node* n = parent->AddChild(name);
    n->SetSize(size);
    return n;
}

// The button node carries a clear image that takes the clicks, and the visible arrow is a child
// that takes none. The child is handed back through `image` so that SetInteractable can hide the
// arrow while the button node stays active.
engine::Button* ArrowButton(engine::Node* bar, const char* name, const char* sprite, float x,
                            engine::Node** image) {
    engine::Node* n = bar->AddChild(name);
    n->SetSize({76.0f, 64.0f});
    n->anchoredPosition = {x, 0.0f};
    n->AddComponent<engine::Image>()->color = Color::Clear();
    auto* button = n->AddComponent<engine::Button>();
    *image = n->AddChild("Image");
    (*image)->SetSize({56.0f, 56.0f});
    auto* picture = ui::AddImage(*image, sprite, ui::palette::kButton);
    picture->preserveAspect = true;
    picture->raycastTarget = false;
    return button;
}

engine::Button* BigButton(engine::Node* parent, const char* name, const char* key,
                          const char* sprite) {
    engine::Button* button =
        ui::MakeButton(parent, name, ui::Localized(key), kButtonSize, {}, sprite);
    // Play and replay are both put on this spot; UpdateStatisticsInfo shows one of them at a time.
    button->node()->anchoredPosition = {0.0f, kButtonY};
    if (engine::Node* label = button->node()->Find("Label")) {
        auto* text = label->GetComponent<engine::Text>();
        text->fontSize = 36;
        text->bold = true;
        ui::BindText(text, key);
    }
    return button;
}

// Hides the picture together with disabling the button, so an arrow that leads nowhere disappears.
// Either pointer may be null.
void SetInteractable(engine::Button* button, engine::Node* image, bool on) {
    if (button) button->interactable = on;
    if (image) image->SetActive(on);
}

}  // namespace

// Returns the dialog inactive. The two blocks are built once, under the vertical holder, and
// Layout moves them to the other holder for landscape, so each widget exists once and the view's
// pointers stay valid in both orientations.
engine::Node* UIDaily::Create(engine::Node* parent, UIDailyHooks collaborators) {
    engine::Node* root = ui::MakeDialogSkeleton(parent, kAssetName, "");
    if (engine::Node* title = root->Find("Panel/TopBar/Title"))
        ui::BindText(title->GetComponent<engine::Text>(), "daily.title");
    engine::Node* panel = root->Find("Panel");
    auto* view = root->AddComponent<UIDaily>();
    view->hooks = std::move(collaborators);

    // 20 units larger than the calendar both ways, which leaves a border of 10 on each side.
    engine::Node* back = Block(panel, "CalendarBackground", kCalendarBlockSize + Vec2{20, 20});
    ui::AddImage(back, "Panel", kCalendarBack)->raycastTarget = false;
    back->GetComponent<engine::Image>()->color = kCalendarBack;
    view->calendarBackground = back;
    for (engine::Node** layout : {&view->horizontalLayout, &view->verticalLayout}) {
        *layout = panel->AddChild(layout == &view->horizontalLayout ? "HorizontalLayout"
                                                                    : "VerticalLayout");
        ui::Stretch(*layout);
    }

    // The calendar: month bar, weekday names, the grid the cells are made in at Init.
    engine::Node* calendar = Block(view->verticalLayout, "CalendarBlock", kCalendarBlockSize);
    engine::Node* bar = Block(calendar, "MonthBar", {kCalendarBlockSize.x, 70.0f});
    bar->anchoredPosition = {0.0f, kMonthBarY};
    view->preMonthButton =
        ArrowButton(bar, "PreMonthButton", "Arrow-Prev", -260.0f, &view->preMonthImage);
    view->nextMonthButton =
        ArrowButton(bar, "NextMonthButton", "Arrow-Next", 260.0f, &view->nextMonthImage);
    view->monthTitleText = MakeText(bar, "Title", "", {400.0f, 64.0f}, 40, kTitleInk, true);
    engine::Node* weekdays = Block(calendar, "Weekdays", {kCalendarBlockSize.x, 36.0f});
    weekdays->anchoredPosition = {0.0f, kWeekdaysY};
    const Vec2 cell = UIDailyDayItem::kSize;
    // A row of n cells has n - 1 gaps: three cells 80 wide with gaps of 4 would take 248.
    const float gridWidth = kColumns * cell.x + (kColumns - 1) * kCellSpacing.x;
    const float gridHeight = kRows * cell.y + (kRows - 1) * kCellSpacing.y;
    for (int d = 0; d < kColumns; ++d) {
        engine::Text* name = MakeText(weekdays, "Day" + std::to_string(d), "", {cell.x, 36.0f}, 24,
                                      kWeekdayInk, true);
        // Centres each name over its column, using the same cell size and gap as the grid. In the
        // example of three 80-wide cells the centres fall at -84, 0 and 84.
        name->node()->anchoredPosition = {
            -gridWidth / 2 + cell.x / 2 + d * (cell.x + kCellSpacing.x), 0.0f};
        ui::BindText(name, "daily.week" + std::to_string(d));
    }
    engine::Node* grid = Block(calendar, "CalendarGrid", {gridWidth, gridHeight});
    // Half the height is taken off because the position is the grid's centre, while kGridTop is
    // its upper edge.
    grid->anchoredPosition = {0.0f, kGridTop - gridHeight / 2};
    // Cells fill the rows from the upper left, so a cell's place in the list gives its weekday
    // column. ShowMonthCalendar relies on this when it turns an index into a day.
    auto* gridLayout = grid->AddComponent<engine::GridLayoutGroup>();
    gridLayout->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
    gridLayout->constraintCount = kColumns;
    gridLayout->cellSize = cell;
    gridLayout->spacing = kCellSpacing;
    gridLayout->childAlignment = engine::TextAnchor::UpperLeft;
    view->calendarGrid = grid;

    // The medal bar, the selected day's statistics and the play buttons.
    engine::Node* info = Block(view->verticalLayout, "InfoBlock", kInfoBlockSize);
    engine::Node* medals = Block(info, "MedalBlock", {kInfoBlockSize.x, 130.0f});
    engine::Node* track = Block(medals, "Track", {kTrackWidth, 18.0f});
    track->anchoredPosition = {0.0f, kTrackY};
    ui::AddImage(track, "", kTrack)->raycastTarget = false;
    // The fill reaches across the track to the month's won share (its right anchor).
    engine::Node* fill = track->AddChild("Fill");
    ui::Stretch(fill);
    ui::AddImage(fill, "", ui::palette::kProgressFill)->raycastTarget = false;
    view->medalSlider = fill;
    for (int i = 0; i < kMedalCount; ++i) {
        engine::Node* slot = Block(medals, ("Medal" + std::to_string(i)).c_str(), {72.0f, 72.0f});
        // Only the height is final here. UpdateMetalBar sets x, since the last medal's goal is the
        // length of the month shown.
        slot->anchoredPosition = {0.0f, kMedalIconY};
        slot->AddComponent<engine::Image>()->color = Color::Clear();
        view->medalButtons[i] = slot->AddComponent<engine::Button>();
        // Two copies of the medal lie on top of each other: the dim one stays as a placeholder,
        // and the bright one is switched on when the medal is earned.
        engine::Node* placeholder = slot->AddChild("Slot");
        ui::Stretch(placeholder);
        engine::Image* dim = ui::AddImage(placeholder, ui::MedalSprite(i), kMedalSlot);
        dim->color = kMedalSlot;
        dim->preserveAspect = true;
        dim->raycastTarget = false;
        engine::Node* icon = slot->AddChild("Icon");
        ui::Stretch(icon);
        engine::Image* picture = ui::AddImage(icon, ui::MedalSprite(i), ui::palette::kProgressFill);
        picture->preserveAspect = true;
        picture->raycastTarget = false;
        view->medalCompleteIcon[i] = icon;
    }
    view->medalDaysText = MakeText(medals, "Days", "", {80.0f, 36.0f}, 24, kWeekdayInk, true);
    view->medalDaysText->node()->anchoredPosition = {kTrackWidth / 2 + 34.0f, kTrackY};
    view->medalTrans = medals;

    engine::Node* stats = Block(info, "StatisticsBlock", {560.0f, 150.0f});
    ui::AddImage(stats, "Panel-Dark", ui::palette::kTopBar)->raycastTarget = false;
    view->statisticsTitleText = MakeText(stats, "Title", "", {360.0f, 48.0f}, 34,
                                         ui::palette::kLabel, true, engine::TextAnchor::MiddleLeft);
    view->statisticsTitleText->node()->anchoredPosition = {-60.0f, 36.0f};
    view->statisticsStateText = MakeText(stats, "State", "", {300.0f, 44.0f}, 30,
                                         ui::palette::kLabel, true, engine::TextAnchor::MiddleLeft);
    view->statisticsStateText->node()->anchoredPosition = {-50.0f, -24.0f};
    // Index 0 is the unsolved badge and 1 the solved one, the order UpdateStatisticsInfo expects.
    // Both take the same place, and one shows at a time.
    const char* stateSprites[] = {"Badge-Red", "Badge-Done"};
    const Color stateColors[] = {ui::palette::kCloseButton, ui::palette::kToggleOn};
    for (int i = 0; i < 2; ++i) {
        engine::Node* image = Block(stats, ("StateImage" + std::to_string(i)).c_str(), {44, 44});
        image->anchoredPosition = {-235.0f, -24.0f};
        ui::AddImage(image, stateSprites[i], stateColors[i])->raycastTarget = false;
        view->statisticsStateImages[i] = image;
    }
    engine::Node* total = Block(stats, "Total", {150.0f, 110.0f});
    total->anchoredPosition = {190.0f, 0.0f};
    engine::Node* crown = Block(total, "Crown", {64.0f, 64.0f});
    crown->anchoredPosition = {0.0f, 18.0f};
    auto* crownImage = ui::AddImage(crown, "Crown", ui::palette::kProgressFill);
    crownImage->preserveAspect = true;
    crownImage->raycastTarget = false;
    view->statisticsTotalText =
        MakeText(total, "Value", "0", {150.0f, 40.0f}, 32, ui::palette::kProgressFill, true);
    view->statisticsTotalText->node()->anchoredPosition = {0.0f, -34.0f};
    view->statisticsTrans = stats;
    view->playButton = BigButton(info, "PlayButton", "daily.play", "Button-Green");
    view->replayButton = BigButton(info, "ReplayButton", "menu.replay", "Button-Blue");
    // The order is fixed: Layout places entry 0 as the calendar and entry 1 as the info block.
    view->layoutTrans = {calendar, info};

    view->getCrownAnim = UIGetCrown::Create(panel);
    view->getMetalAnim = UIGetMedal::Create(panel);
    view->medalTipBox = UIMedalTipBox::Create(panel);
    root->SetActive(false);
    return root;
}

// Also registers what the dialog needs later: the day cell prefab that Init looks for and the
// clips of the reward overlays. The hooks are kept in the factory and copied into each dialog it
// makes. The result tells only about the dialog's own registration.
bool UIDaily::RegisterPrefab(UIDailyHooks collaborators) {
    UIDailyDayItem::RegisterPrefab();
    ui::RegisterDailyRewardClips();
    return ui::RegisterPrefab(std::string("Prefabs/") + kAssetName,
                              [collaborators = std::move(collaborators)](engine::Node* parent) {
                                  return Create(parent, collaborators);
                              });
}

void UIDaily::Init() {
    UIDialog::Init();
    // The cells come from the day cell's prefab; made directly when it is not registered.
    const bool fromPrefab = ui::HasPrefab(UIDailyDayItem::kPrefabPath);
    // Cells are appended in grid order, because their index in dayItemList decides which day they
    // show. Without a grid no cells are made.
    for (int i = 0; i < kCellCount && calendarGrid; ++i) {
        engine::Node* n = fromPrefab
                              ? ui::InstantiatePrefab(UIDailyDayItem::kPrefabPath, calendarGrid)
                              : UIDailyDayItem::Create(calendarGrid);
        auto* cell = n ? n->GetComponent<UIDailyDayItem>() : nullptr;
        if (!cell) {
            KXLog::Error("[UI] UIDaily: the day cell {} could not be made", i);
            continue;
        }
        n->SetActive(true);
        cell->onItemClick = [this](UIDailyDayItem* c) { OnDayItemClick(c); };
        dayItemList.push_back(cell);
    }
    // Places the cells in one pass, after the last one has been added.
    if (calendarGrid)
        if (auto* grid = calendarGrid->GetComponent<engine::GridLayoutGroup>()) grid->Rebuild();
    if (nextMonthButton) nextMonthButton->onClick.AddListener([this] { OnNextBtnClick(); });
    if (preMonthButton) preMonthButton->onClick.AddListener([this] { OnPreBtnClick(); });
    if (playButton) playButton->onClick.AddListener([this] { OnDailyPlayBtnClick(); });
    if (replayButton) replayButton->onClick.AddListener([this] { OnDailyRePlayBtnClick(); });
    for (int i = 0; i < kMedalCount; ++i)
        if (medalButtons[i]) medalButtons[i]->onClick.AddListener([this, i] { OnMedalClick(i); });
}

// Asked anew at each use instead of being stored, so a dialog kept past midnight follows the new
// day at its next repaint.
engine::CivilTime UIDaily::Today() const {
    return hooks.today ? hooks.today() : engine::Now().Local();
}

// Above 0 means the day is solved. Without the hook each day counts as unsolved.
int UIDaily::DayScore(int year, int month, int day) const {
    return hooks.dayScore ? hooks.dayScore(year, month, day) : 0;
}

// January steps back into the year before: (2024, 1) gives (2023, 12), while (2024, 5) gives
// (2024, 4).
std::pair<int, int> UIDaily::PreviousMonth(int year, int month) {
    return month <= 1 ? std::pair{year - 1, 12} : std::pair{year, month - 1};
}

// Only this month and the one before can be shown, so exactly one arrow is usable at a time.
void UIDaily::SetMonthButtons(bool showingCurrent) {
    SetInteractable(nextMonthButton, nextMonthImage, !showingCurrent);
    SetInteractable(preMonthButton, preMonthImage, showingCurrent);
}

// Starts from a clean state: a running reward is stopped and its overlays hidden before the month
// is repainted. The month comes from the hook when there is one, otherwise from the view itself.
void UIDaily::Refresh() {
    StopReward();
    if (getCrownAnim) getCrownAnim->Hide();
    if (getMetalAnim) getMetalAnim->Hide();
    if (medalTipBox) medalTipBox->node()->SetActive(false);

    const engine::CivilTime today = Today();
    const auto previous = PreviousMonth(today.year, today.month);
    auto [year, month] = hooks.showingMonth ? hooks.showingMonth() : ShowingMonth();
    // With today in March 2024, March and February 2024 are accepted; a remembered January falls
    // back to March.
    const bool current = year == today.year && month == today.month;
    // The first showing in a run, or a month that is no longer one of the two: this month.
    if (!current && std::pair{year, month} != previous) {
        year = today.year;
        month = today.month;
    }
    ShowMonthCalendar(year, month);
    SetMonthButtons(year == today.year && month == today.month);

    if (const UDDaily* reward = DataAs<UDDaily>()) {
        // Copied because `reward` points into `data`, which is released just below.
        const UDDaily taken = *reward;
        // Played once: showing the calendar again later does not replay it.
        data.reset();
        // Started only after the month is painted, as the routine looks up the rewarded day among
        // the cells shown.
        if (taken.showMedalAnim || taken.showCrownAnim)
            reward_ = engine::Current().Routines().Start(RewardRoutine(taken), node());
    }
}

// Shows one month and selects a day in it. The month is stored in the view and passed to the hook
// first, so a later Refresh, reward or medal click works with the same month.
void UIDaily::ShowMonthCalendar(int year, int month) {
    showingYear_ = year;
    showingMonth_ = month;
    if (hooks.setShowingMonth) hooks.setShowingMonth(year, month);
    if (monthTitleText) {
        // The month number itself is the text key, so "5" is looked up as the name of the fifth
        // month.
        ui::BindText(monthTitleText, std::to_string(month));
    }

    const engine::CivilTime today = Today();
    const bool current = year == today.year && month == today.month;
    const int first = engine::DayOfWeek(year, month, 1);
    const int days = engine::DaysInMonth(year, month);
    // Index of the last day that may be played: today in the current month, else the month's last
    // day. With the 1st in cell 3 and today the 10th, this is 3 + 10 - 1 = 12, and a 30-day month
    // fills cells 3 to 32.
    const int lastPlayable = first + (current ? today.day : days) - 1;
    UpdateMetalBar(year, month);

    // The cells are reused for other dates, so the old mark must go first. A null selection after
    // the loop also tells that no unsolved playable day was found.
    if (selectedDate) selectedDate->SetSelected(false);
    selectedDate = nullptr;
    for (int h = 0; h < static_cast<int>(dayItemList.size()); ++h) {
        UIDailyDayItem* cell = dayItemList[h];
        // Done before the range test, so cells about to be hidden lose the tip as well.
        cell->ShowNewTip(false);
        if (h < first || h >= first + days) {
            cell->Show(false);
            continue;
        }
        cell->Show(true);
        const int day = h - first + 1;
        // Must come before the selection, which reads the date back from the cell and ignores
        // cells that are not clickable. Days after today are passed as not playable.
        cell->Set(year, month, day, false, false, h <= lastPlayable);
        // Every unsolved playable day is selected in turn: the latest one stays selected.
        if (DayScore(year, month, day) < 1) SetSelectedData(cell);
        else cell->ShowCrown(true, false);
    }
    if (current && DayScore(year, month, today.day) <= 0)
        if (UIDailyDayItem* cell = FindCell({year, month, today.day})) cell->ShowNewTip(true);
    // Reached when each playable day is solved: the latest one is selected, so the statistics
    // still show a day. The range test covers a grid with too few cells.
    if (!selectedDate && lastPlayable >= 0 && lastPlayable < static_cast<int>(dayItemList.size()))
        SetSelectedData(dayItemList[lastPlayable]);
}

// The first two medals have fixed goals, and the third needs the whole month. Without the hook the
// count is 0, so the bar is empty and no medal is lit.
void UIDaily::UpdateMetalBar(int year, int month) {
    const int won = hooks.completeCount ? hooks.completeCount(year, month) : 0;
    const int days = engine::DaysInMonth(year, month);
    const bool earned[kMedalCount] = {won >= kFirstMedalDays, won >= kSecondMedalDays, won >= days};
    const int goals[kMedalCount] = {kFirstMedalDays, kSecondMedalDays, days};
    // The track is centred on 0, so in a 30-day month a goal of 15 lands at -250 + 500 * 15 / 30 =
    // 0 and the full month at 250, the right end.
    for (int i = 0; i < kMedalCount; ++i) {
        if (medalCompleteIcon[i]) medalCompleteIcon[i]->SetActive(earned[i]);
        // Each medal sits over the point of the bar where it is earned.
        if (medalButtons[i])
            medalButtons[i]->node()->anchoredPosition = {
                -kTrackWidth / 2 + kTrackWidth * goals[i] / days, kMedalIconY};
    }
    // The right anchor is the won share of the track: 12 of 30 days gives 0.4. The cast keeps the
    // division from being done in integers, and the limit of 1 keeps the fill inside the track.
    if (medalSlider)
        medalSlider->anchorMax = {days > 0 ? std::min(1.0f, static_cast<float>(won) / days) : 0.0f,
                                  1.0f};
    if (medalDaysText) medalDaysText->text = std::to_string(days);
}

void UIDaily::UpdateStatisticsInfo(int year, int month, int day) {
    if (statisticsTitleText) {
        // Joined from the month's name and the day number, so it is written as finished text and
        // not bound to a single key.
        statisticsTitleText->text =
            ui::Localized(std::to_string(month)) + " " + std::to_string(day);
        ui::TagWithLanguage(statisticsTitleText);
    }
    if (statisticsTotalText)
        statisticsTotalText->text = std::to_string(hooks.totalCrown ? hooks.totalCrown() : 0);
    const bool solved = DayScore(year, month, day) > 0;
    // The state is kept as markup in statisticsStateMarkup, and ShowColored turns it into plain
    // text with the matching colour.
    statisticsStateMarkup =
        solved ? std::string(kSolvedOpen) + ui::Localized("daily.solved") + " " + kColorClose
               : std::string(kUnsolvedOpen) + ui::Localized("daily.unsolved") + kColorClose;
    ShowColored(statisticsStateText, statisticsStateMarkup);
    // Solved days offer replay and the others play. Buttons and badges switch on the same flag, so
    // they always agree.
    if (replayButton) replayButton->node()->SetActive(solved);
    if (playButton) playButton->node()->SetActive(!solved);
    if (statisticsStateImages[0]) statisticsStateImages[0]->SetActive(!solved);
    if (statisticsStateImages[1]) statisticsStateImages[1]->SetActive(solved);
}

// Keeps at most one cell marked and refreshes the statistics with it. A null or unclickable cell
// changes nothing, so the earlier selection stays. The old mark is removed before the new one is
// set, so choosing the same cell again leaves it marked.
void UIDaily::SetSelectedData(UIDailyDayItem* cell) {
    if (!cell || !cell->clickable) return;
    if (selectedDate) selectedDate->SetSelected(false);
    selectedDate = cell;
    cell->SetSelected(true);
    UpdateStatisticsInfo(cell->year, cell->month, cell->day);
}

// Goes straight to today's month, since the only other month is the one before it.
void UIDaily::OnNextBtnClick() {
    const engine::CivilTime today = Today();
    ShowMonthCalendar(today.year, today.month);
    SetMonthButtons(true);
}

void UIDaily::OnPreBtnClick() {
    const engine::CivilTime today = Today();
    // Counted from today and not from the month shown, so repeated calls cannot go further back.
    const auto [year, month] = PreviousMonth(today.year, today.month);
    ShowMonthCalendar(year, month);
    SetMonthButtons(false);
}

void UIDaily::OnDayItemClick(UIDailyDayItem* cell) {
    // The routine works on a day's cell and ends with a repaint that picks the selection anew, so
    // a choice made meanwhile would be lost.
    if (IsRewardPlaying()) return;
    SetSelectedData(cell);
}

// Asks for the selected day's deal and closes the calendar. With nothing selected it only closes.
void UIDaily::PlaySelected() {
    if (selectedDate) {
        const engine::CivilTime date{
            selectedDate->year, selectedDate->month, selectedDate->day, 0, 0, 0};
        // Holds the date by value, because the hook may run it later, when the dialog is closed
        // and the cells may show another month.
        auto deal = [date] {
            if (EventManager* bus = EventManager::Instance())
                bus->PostMessageData(MsgType::UI_Menu_DailyGame, date);
        };
        // The hook answers true when it has taken over running `deal`; otherwise the deal is
        // posted here, so it is not posted twice.
        const bool deferred = hooks.showInterstitial && hooks.showInterstitial(deal);
        if (!deferred) deal();
    }
    Hide();
}

void UIDaily::OnDailyPlayBtnClick() { PlaySelected(); }
void UIDaily::OnDailyRePlayBtnClick() { PlaySelected(); }

// Explains one medal of the month shown. The goals follow the same order as in UpdateMetalBar, and
// the two must be changed together. The last medal has its own text because its goal is the whole
// month. The progress line gets the solved days and the month's length, such as 12 and 30.
void UIDaily::OnMedalClick(int index) {
    if (!medalTipBox || index < 0 || index >= kMedalCount) return;
    const int days = engine::DaysInMonth(showingYear_, showingMonth_);
    const int won = hooks.completeCount ? hooks.completeCount(showingYear_, showingMonth_) : 0;
    const int goal = index == 0 ? kFirstMedalDays : index == 1 ? kSecondMedalDays : days;
    const std::string state = index == kMedalCount - 1
                                  ? ui::Localized("daily.medalMonth")
                                  : Localized("daily.medalGoal", {std::to_string(goal)});
    medalTipBox->Show(state,
                      Localized("daily.progress", {std::to_string(won), std::to_string(days)}));
}

// Hidden cells are not skipped, so callers ask only for dates in the month shown. Null when no
// cell has the date.
UIDailyDayItem* UIDaily::FindCell(const engine::CivilTime& date) const {
    for (UIDailyDayItem* cell : dayItemList)
        if (cell->Equal(date)) return cell;
    return nullptr;
}

// Plays the overlay, then the crown in the day's cell, then repaints the month. The reward is
// taken by value because the routine goes on after its caller has returned.
engine::Routine UIDaily::RewardRoutine(UDDaily reward) {
    const bool shown = reward.date.year == showingYear_ && reward.date.month == showingMonth_;
    // Null when the reward belongs to another month than the one shown; the overlay then plays
    // without a crown in the calendar.
    UIDailyDayItem* cell = shown ? FindCell(reward.date) : nullptr;
    // The day's number shows until its crown arrives.
    if (cell) cell->HideCrowns();
    const bool medal = reward.showMedalAnim;
    // A medal takes the place of the crown overlay when both are asked for. The day's own crown
    // still appears afterwards.
    if (medal && getMetalAnim) getMetalAnim->Show(reward.showMedalIndex);
    else if (getCrownAnim) getCrownAnim->Show();
    co_await engine::Wait(ui::timing::kDailyRewardOverlay);
    if (getMetalAnim) getMetalAnim->Hide();
    if (getCrownAnim) getCrownAnim->Hide();
    if (cell) cell->ShowCrown(true, true);
    // Gives the cell's crown time to finish, because the repaint below sets each cell anew.
    co_await engine::Wait(ui::timing::kDailyCellCrown);
    ShowMonthCalendar(showingYear_, showingMonth_);
}

bool UIDaily::IsRewardPlaying() const {
    return reward_ && engine::HasCurrent() && engine::Current().Routines().IsRunning(reward_);
}

// May be called during teardown, so the engine is checked before its routines are used. Clearing
// the handle makes a second call do nothing.
void UIDaily::StopReward() {
    if (reward_ && engine::HasCurrent()) engine::Current().Routines().Stop(reward_);
    reward_ = {};
}

// A stopped routine no longer reaches the lines that hide its overlays, so they are hidden here.
void UIDaily::OnClose() {
    StopReward();
    if (getCrownAnim) getCrownAnim->Hide();
    if (getMetalAnim) getMetalAnim->Hide();
    if (medalTipBox) medalTipBox->node()->SetActive(false);
}

void UIDaily::OnDestroy() {
    // Stopped before the base class tears down, so the routine cannot resume on a view that is
    // gone.
    StopReward();
    UIDialog::OnDestroy();
}

void UIDaily::Layout() {
    // Rearranged while hidden, then shown as it was.
    const bool wasActive = node()->activeSelf();
    node()->SetActive(false);
    const bool landscape = IsLandscape();
    if (landscape) PlacePanel(kLandscapePanelPos, kLandscapePanelSize);
    else PlacePanel(kPortraitPanelPos, kPortraitPanelSize);
    // Both holders are stretched over the panel, so the block positions below are relative to the
    // panel in either orientation. The blocks get their new parent first and are placed after
    // that.
    engine::Node* holder = landscape ? horizontalLayout : verticalLayout;
    for (engine::Node* block : layoutTrans)
        if (block && holder) block->SetParent(holder);
    if (layoutTrans.size() >= 2) {
        layoutTrans[0]->anchoredPosition = landscape ? kLandscapeCalendarAt : kPortraitCalendarAt;
        layoutTrans[1]->anchoredPosition = landscape ? kLandscapeInfoAt : kPortraitInfoAt;
    }
    if (calendarBackground) {
        // Shown in portrait only, so it needs just the portrait position.
        calendarBackground->SetActive(!landscape);
        calendarBackground->anchoredPosition = kPortraitCalendarAt;
    }
    if (medalTrans)
        medalTrans->anchoredPosition = {0.0f, landscape ? kLandscapeMedalY : kPortraitMedalY};
    if (statisticsTrans)
        statisticsTrans->anchoredPosition = {
            0.0f, landscape ? kLandscapeStatisticsY : kPortraitStatisticsY};
    if (playButton && replayButton) {
        // The buttons follow the statistics block, 130 units below its centre, which replaces the
        // height they were created with. Both get the same spot, as one of them shows at a time.
        const float y = (landscape ? kLandscapeStatisticsY : kPortraitStatisticsY) - 130.0f;
        playButton->node()->anchoredPosition = {0.0f, y};
        replayButton->node()->anchoredPosition = {0.0f, y};
    }
    node()->SetActive(wasActive);
}
