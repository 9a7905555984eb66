/*
 * Lays out and fills a table of statistics: a column of names and three columns of figures over
 * shared stripes. Create builds the lines with provisional sizes, and Layout then places stripes,
 * names and figures from one LineShape, which is what keeps a name level with its figures. Refresh
 * reads the two draw modes through the hooks, derives the sum record and hands one record to each
 * column. A confirmed reset calls its hook and then Refresh, so the columns show what the store
 * holds afterwards. The order of the lines is fixed by position, so names, figure pointers and
 * stripes must stay in step.
 */
#include "ui/ui_statistics.h"

#include <array>
#include <string>
#include <vector>

#include "engine/components.h"
#include "foundation/common_tools.h"
#include "foundation/kx_log.h"
#include "ui/ui_manager.h"
#include "ui/ui_message_box.h"
#include "ui/ui_message_box_text.h"
#include "ui/ui_prefabs.h"
#include "ui/ui_widgets.h"

namespace {

// Layout lengths, in the units of the panel. The first must match the height of the top bar that
// the dialog skeleton builds, as the grid hangs directly below it.
constexpr float kTopBarHeight = 96.0f;
constexpr float kSideMargin = 30.0f;
constexpr float kGridTopGap = 24.0f;
constexpr engine::Vec2 kResetButtonSize{300.0f, 84.0f};
constexpr float kResetButtonBottom = 36.0f;
// Heights of the title line (room for a title of two lines) and of each figure's line, their
// fonts and the names' font, and the names column's share of the grid's width, per orientation.
// A landscape line has room for one line of text only: the names get a smaller font and more
// width there.
struct LineShape {
    float title, line;
    int titleFont, font, namesFont;
    float namesShare;
};
// The figures' lines share the panel's height down to the Reset button, with the grid's gap
// above it as well as below the top bar.
constexpr int kFigureCount = 8;
constexpr float kGridBottomGap = kGridTopGap;
// Subtracts everything that is not a figure line from the panel's height and divides the rest by
// eight. With a title of 84 the fixed parts are 96 + 24 + 84 + 24 + 36 + 84 = 348, so a panel 1148
// high would give lines of 100.
constexpr float FigureLine(float panelHeight, float title) {
    return (panelHeight - kTopBarHeight - kGridTopGap - title - kGridBottomGap -
            kResetButtonBottom - kResetButtonSize.y) /
           kFigureCount;
}
constexpr LineShape kPortraitLines{
    84.0f, FigureLine(UIStatistics::kPortraitSize.y, 84.0f), 24, 30, 25, 0.36f};
// The line of 44 is what FigureLine gives for the landscape panel: (680 - 96 - 24 - 64 - 24 - 36 -
// 84) / 8 = 44. It is written out, so a change to that panel's height, the title or the reset
// button needs a new value here.
constexpr LineShape kLandscapeLines{64.0f, 44.0f, 20, 26, 23, 0.38f};
constexpr float kPortraitLine = kPortraitLines.line;
constexpr int kPortraitFont = kPortraitLines.font;
// Titles keep this far from their neighbours.
constexpr float kTitleGap = 10.0f;
constexpr engine::Color kStripe = engine::Color::FromRGBA8(20, 98, 64, 22);
constexpr engine::Color kHeader = engine::Color::FromRGBA8(20, 98, 64, 60);
constexpr engine::Color kFigure = engine::Color::FromRGBA8(20, 98, 64);

// The figures in display order: the key of each name.
constexpr std::array<const char*, 8> kFigureKeys = {
    "statistice.played",    "statistice.won",       "statistice.streak",     "statistice.winRate",
    "statistice.bestSteps", "statistice.bestScore", "statistice.totalScore", "statistice.bestTime",
};
// Catches a name added without its line. The figure pointers in UIStatisticsItem::Create are not
// checked against this list and must be kept in the same order by hand.
static_assert(kFigureKeys.size() == kFigureCount);
// The title line comes first, then the figures.
constexpr int kLineCount = 1 + kFigureCount;

// Adds one text across the column's full width, hung from its top edge. Position and height assume
// equal lines, index times lineHeight; PlaceLines later corrects both, along with the font size,
// for the taller title.
engine::Text* AddLine(engine::Node* column, std::string name, int index, float lineHeight,
                      engine::Color color, engine::TextAnchor alignment) {
    engine::Text* text =
        ui::MakeLabel(column, std::move(name), "", {0.0f, lineHeight}, kPortraitFont, color);
    engine::Node* node = text->node();
    node->anchorMin = {0.0f, 1.0f};
    node->anchorMax = {1.0f, 1.0f};
    node->pivot = {0.5f, 1.0f};
    node->sizeDelta = {0.0f, lineHeight};
    node->anchoredPosition = {0.0f, -lineHeight * static_cast<float>(index)};
    text->alignment = alignment;
    text->wrap = false;
    return text;
}

// The column spans the grid's height and is anchored to its left edge with a left pivot, so Layout
// only has to give it a width and an x measured from that edge.
engine::Node* AddColumn(engine::Node* grid, std::string name) {
    engine::Node* column = grid->AddChild(std::move(name));
    column->anchorMin = {0.0f, 0.0f};
    column->anchorMax = {0.0f, 1.0f};
    column->pivot = {0.0f, 0.5f};
    return column;
}

// Where line `index` (0 the title) starts below the grid's top, and how tall it is.
float LineTop(const LineShape& shape, int index) {
    return index == 0 ? 0.0f : shape.title + shape.line * static_cast<float>(index - 1);
}
float LineHeight(const LineShape& shape, int index) {
    return index == 0 ? shape.title : shape.line;
}

// Places every line of a column (its children, in creation order) for the shape; figures get
// `font`.
void PlaceLines(engine::Node* column, const LineShape& shape, int font) {
    // The index counts children, so a column may hold nothing but its lines, with the title first;
    // any other child would push the following lines down by one.
    int index = 0;
    for (auto& child : column->children()) {
        engine::Node* line = child.get();
        // Only the vertical values change. The width offset is kept, because the titles carry an
        // inset there.
        line->sizeDelta = {line->sizeDelta.x, LineHeight(shape, index)};
        line->anchoredPosition = {line->anchoredPosition.x, -LineTop(shape, index)};
        if (auto* text = line->GetComponent<engine::Text>())
            text->fontSize = index == 0 ? shape.titleFont : font;
        ++index;
    }
}

}  // namespace

UIStatisticsItem* UIStatisticsItem::Create(engine::Node* parent, std::string name,
                                           const char* titleKey, float lineHeight) {
    engine::Node* column = AddColumn(parent, std::move(name));
    auto* item = column->AddComponent<UIStatisticsItem>();
    const auto centre = engine::TextAnchor::MiddleCenter;
    item->titleText = AddLine(column, "Title", 0, lineHeight, ui::palette::kDarkLabel, centre);
    item->titleText->bold = true;
    // A long title takes two lines.
    item->titleText->wrap = true;
    // The title is stretched across the column, so a negative width offset makes it 10 units
    // narrower than the column, 5 on each side.
    item->titleText->node()->sizeDelta = {-kTitleGap, lineHeight};
    ui::BindText(item->titleText, titleKey);
    // Same order as kFigureKeys: the position in this list decides beside which name a figure
    // stands.
    engine::Text** figures[] = {
        &item->gameTimeText, &item->winText,       &item->continuousWinText, &item->winRateText,
        &item->bestStepText, &item->bestScoreText, &item->totalScoreText,    &item->bestTimeText,
    };
    int index = 1;
    for (engine::Text** figure : figures) {
        *figure = AddLine(column, std::string("Figure-") + std::to_string(index), index, lineHeight,
                          kFigure, centre);
        (*figure)->bold = true;
        (*figure)->text = "0";
        ++index;
    }
    return item;
}

void UIStatisticsItem::Refresh(const SuitStatistics& record) {
    const auto show = [](engine::Text* text, std::string value) {
        if (text) text->text = std::move(value);
    };
    show(gameTimeText, std::to_string(record.gamePlayed));
    show(winText, std::to_string(record.gameWin));
    show(continuousWinText, std::to_string(record.winningStreak));
    show(winRateText, record.WinRateText());
    show(bestStepText, std::to_string(record.bestSteps));
    show(bestScoreText, std::to_string(record.bestScore));
    // The total is a plain number like the others; only the win rate and the best time are
    // formatted as text by helpers.
    show(totalScoreText, std::to_string(record.totalScore));
    show(bestTimeText, CommonTools::TimeString(record.bestTime));
}

engine::Node* UIStatistics::Create(engine::Node* parent, UIStatisticsHooks collaborators) {
    // The skeleton gets an empty title, which is then bound to its localization key.
    engine::Node* root = ui::MakeDialogSkeleton(parent, kAssetName, "");
    if (engine::Node* title = root->Find("Panel/TopBar/Title"))
        ui::BindText(title->GetComponent<engine::Text>(), "statistice.title");
    engine::Node* panel = root->Find("Panel");

    engine::Node* grid = panel->AddChild("Grid");
    grid->anchorMin = {0.0f, 0.0f};
    grid->anchorMax = {1.0f, 1.0f};
    grid->pivot = {0.5f, 1.0f};

    // Stripes behind every other figure line and a band behind the titles, drawn first.
    engine::Node* stripes = grid->AddChild("Stripes");
    ui::Stretch(stripes);
    for (int line = 0; line < kLineCount; ++line) {
        engine::Node* stripe = stripes->AddChild("Stripe-" + std::to_string(line));
        stripe->anchorMin = {0.0f, 1.0f};
        stripe->anchorMax = {1.0f, 1.0f};
        stripe->pivot = {0.5f, 1.0f};
        const engine::Color color =
            line == 0 ? kHeader : (line % 2 == 1 ? kStripe : engine::Color::Clear());
        ui::AddImage(stripe, "", color)->raycastTarget = false;
    }

    engine::Node* names = AddColumn(grid, "Names");
    // An empty line that holds the title's place; without it the first name would be laid out as
    // the title and the names would stand one line above their figures.
    AddLine(names, "Title", 0, kPortraitLine, ui::palette::kDarkLabel,
            engine::TextAnchor::MiddleLeft);
    int index = 1;
    for (const char* key : kFigureKeys) {
        engine::Text* name = AddLine(names, key, index++, kPortraitLine, ui::palette::kDarkLabel,
                                     engine::TextAnchor::MiddleLeft);
        // A long name takes two lines.
        name->wrap = true;
        ui::BindText(name, key);
    }

    auto* view = root->AddComponent<UIStatistics>();
    view->hooks = std::move(collaborators);
    view->gridTrans = grid;
    // The equal line height passed here serves only until Layout applies the shape of the current
    // orientation.
    view->allItem = UIStatisticsItem::Create(grid, "AllItem", "statistice.all", kPortraitLine);
    view->draw1Item =
        UIStatisticsItem::Create(grid, "Draw1Item", "statistice.drawOne", kPortraitLine);
    view->draw3Item =
        UIStatisticsItem::Create(grid, "Draw3Item", "statistice.drawThree", kPortraitLine);

    view->resetButton = ui::MakeButton(panel, "ResetButton", ui::Localized("statistice.reset"),
                                       kResetButtonSize, {}, "Button-Orange");
    engine::Node* reset = view->resetButton->node();
    reset->anchorMin = reset->anchorMax = {0.5f, 0.0f};
    reset->pivot = {0.5f, 0.0f};
    reset->anchoredPosition = {0.0f, kResetButtonBottom};
    if (engine::Node* label = reset->Find("Label")) {
        auto* text = label->GetComponent<engine::Text>();
        text->bold = true;
        text->fontSize = 34;
        ui::BindText(text, "statistice.reset");
    }
    root->SetActive(false);
    return root;
}

bool UIStatistics::RegisterPrefab(UIStatisticsHooks collaborators) {
    return ui::RegisterPrefab(std::string("Prefabs/") + kAssetName,
                              [collaborators = std::move(collaborators)](engine::Node* parent) {
                                  // Copied for each view built, so the factory keeps its own
                                  // hooks.
                                  return Create(parent, collaborators);
                              });
}

void UIStatistics::Init() {
    // The base sets up the dialog's own parts first; only the reset button is added here.
    UIDialog::Init();
    if (resetButton) resetButton->onClick.AddListener([this] { OnResetClick(); });
}

void UIStatistics::Layout() {
    if (IsLandscape()) PlacePanel(kLandscapePos, kLandscapeSize);
    else PlacePanel(kPortraitPos, kPortraitSize);
    if (!gridTrans) return;
    const engine::Vec2 panel = IsLandscape() ? kLandscapeSize : kPortraitSize;
    const LineShape& lines = IsLandscape() ? kLandscapeLines : kPortraitLines;
    // kLineCount is one past the last index, so this is the full table height: 64 + 44 * 8 = 416
    // in landscape.
    const float height = LineTop(lines, kLineCount);
    const float width = panel.x - 2 * kSideMargin;
    // The grid hangs under the top bar, as wide as the panel less its margins.
    gridTrans->anchorMin = gridTrans->anchorMax = {0.5f, 1.0f};
    gridTrans->sizeDelta = {width, height};
    gridTrans->anchoredPosition = {0.0f, -kTopBarHeight - kGridTopGap};

    if (engine::Node* stripes = gridTrans->Find("Stripes")) {
        int index = 0;
        for (auto& child : stripes->children()) {
            child->sizeDelta = {0.0f, LineHeight(lines, index)};
            child->anchoredPosition = {0.0f, -LineTop(lines, index)};
            ++index;
        }
    }
    // In landscape the grid is 900 - 60 = 840 wide: the names take 0.38 of it, 319.2, and each of
    // the three figure columns 173.6.
    const float namesWidth = width * lines.namesShare;
    const float itemWidth = (width - namesWidth) / 3.0f;
    float x = 0.0f;
    // Places columns from left to right, with x as the running edge. A missing column returns
    // before x advances, so the next one takes its place.
    const auto place = [&](engine::Node* column, float columnWidth, int font) {
        if (!column) return;
        column->sizeDelta = {columnWidth, 0.0f};
        column->anchoredPosition = {x, 0.0f};
        PlaceLines(column, lines, font);
        x += columnWidth;
    };
    if (engine::Node* names = gridTrans->Find("Names")) {
        // A little inset keeps the names off the stripes' edge.
        constexpr float kInset = 14.0f;
        // The inset is taken off the width again, so the figure columns still start at namesWidth.
        x = kInset;
        place(names, namesWidth - kInset, lines.namesFont);
    }
    for (UIStatisticsItem* item : {allItem, draw1Item, draw3Item})
        place(item ? item->node() : nullptr, itemWidth, lines.font);
}

// Without the hook the dialog shows a zero record that still carries the requested draw mode.
SuitStatistics UIStatistics::Record(int difficulty) const {
    if (hooks.statistics) return hooks.statistics(difficulty);
    SuitStatistics zero;
    zero.difficulty = difficulty;
    return zero;
}

// With 10 games and 4 wins in draw one and 6 games and 2 wins in draw three, the sum has 16 games
// and 6 wins. The win rate is then asked of this record, not averaged from the two rates.
SuitStatistics UIStatistics::SumRecord(const SuitStatistics& draw1, const SuitStatistics& draw3) {
    SuitStatistics all;
    all.difficulty = kAllDifficulty;
    all.gamePlayed = draw1.gamePlayed + draw3.gamePlayed;
    all.gameWin = draw1.gameWin + draw3.gameWin;
    all.totalScore = draw1.totalScore + draw3.totalScore;
    return all;
}

// Both records are read once and reused for the sum, so the three columns agree with each other.
void UIStatistics::Refresh() {
    const SuitStatistics draw1 = Record(1);
    const SuitStatistics draw3 = Record(3);
    if (allItem) allItem->Refresh(SumRecord(draw1, draw3));
    if (draw1Item) draw1Item->Refresh(draw1);
    if (draw3Item) draw3Item->Refresh(draw3);
}

void UIStatistics::OnResetClick() {
    // The callback holds a plain pointer to this view, so the view must still exist when the
    // message box is answered.
    UIMessageBox::Show(UIMessageBoxStyle::YN, ui::Localized(kResetConfirmKey),
                       [this] { ResetStatistics(); }, {});
}

void UIStatistics::ResetStatistics() {
    if (hooks.resetStatistics) hooks.resetStatistics();
    else KXLog::Warning("UIStatistics: nothing to reset the statistics with");
    // Reads the records again instead of writing zeros into the texts. Without a reset hook the
    // figures therefore stay as they were, and only the warning is logged.
    Refresh();
}
