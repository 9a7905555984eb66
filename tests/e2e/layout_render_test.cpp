// The table beside the interface over it, in the 540x960 and 960x540 windows: no card is drawn
// under the power-up buttons or the menu bar. Each case also writes its frame to look at
// (build/<dir>/table_frames/*.png).

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "common/temp_dir.h"
#include "engine/components.h"
#include "engine/headless_backend.h"
#include "engine/resources.h"
#include "scene_fixture.h"
#include "table/share_data.h"
#include "ui/ui_manager.h"
#include "ui/ui_menu.h"
#include "ui/ui_top.h"
#include "ui/ui_win_mark.h"

namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(KX_BINARY_DIR) / "assets";

int Id(const std::string& s) {
    static const std::string ranks = "A23456789TJQK", suits = "CHSD";
    return static_cast<int>(suits.find(s[1]) * 13 + ranks.find(s[0]));
}

// Column 7 holds six face-down cards under a king-to-two run; the foundations hold a card each.
void ArrangeLongLastColumn(SceneRun& run) {
    ShareData& board = run.Board();
    for (Stack* s : board.stacks) {
        for (Card* c : s->cardList) c->stack = nullptr;
        s->Reset();
    }
    std::vector<bool> placed(52, false);
    auto put = [&](int stack, const std::string& card, bool up) {
        Card* c = board.cards[Id(card)];
        board.stacks[stack]->AddCard(c);
        c->Flip(up, false);
        placed[c->Id()] = true;
    };
    for (const char* c : {"AC", "AH", "AS", "AD"}) put(7 + (Id(c) / 13), c, true);
    for (const char* c : {"3C", "4C", "5C", "6C", "7C", "8C"}) put(6, c, false);
    for (const char* c : {"KD", "QS", "JD", "TS", "9D", "8S", "7D", "6S", "5D", "4S", "3D", "2S"})
        put(6, c, true);
    for (int id = 0; id < 52; ++id)
        if (!placed[id]) {
            board.stacks[14]->AddCard(board.cards[id]);
            board.cards[id]->Flip(false, false);
        }
    for (Card* c : board.cards) c->node()->SetActive(true);
    board.UpdateStackSpacing();
    run.Settle();
}

class TableLayout : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(kAssets)) << kAssets << " (build the assets)";
    }
    kxtest::TempDir dir_{"kx-e2e-layout"};
    FixedDeals deals_{SeededOrder(6)};
    engine::Resources resources_{{kAssets}};
};

TEST_P(TableLayout, NoCardIsDrawnUnderTheInterface) {
    const bool landscape = GetParam();
    SceneRun run(dir_ / "prefs.db", &deals_, landscape ? 960 : 540, landscape ? 540 : 960, false,
                 &resources_);
    ASSERT_TRUE(run.Settle(20));
    UIManager* ui = UIManager::Instance();
    for (int i = 0; i < 4; ++i) {
        auto it = ui->viewDict.find("Prefabs/UITipGuide");
        if (it == ui->viewDict.end() || !it->second->IsActive()) break;
        it->second->Hide();
        run.Headless().RunFor(2.0);
    }
    if (landscape) {
        run.Manager()->ChangeOrientationOnSetting(GameManager::kLandscape);
        run.Headless().RunFor(3.0);
    }
    ArrangeLongLastColumn(run);
    run.Headless().RunFor(1.0);

    engine::OffscreenRenderer offscreen;
    offscreen.Render(run.Headless().engine());
    const fs::path frames = fs::path(KX_BINARY_DIR) / "table_frames";
    fs::create_directories(frames);
    ASSERT_TRUE(offscreen.SaveFramePng(
        (frames / (landscape ? "long_column_landscape.png" : "long_column_portrait.png"))
            .string()));

    UIMenu* menu = ui->GetUIView<UIMenu>();
    ASSERT_NE(menu, nullptr);
    std::vector<std::pair<std::string, engine::Rect>> covers;
    for (engine::Node* n :
         {menu->magicButton->node(), menu->shuffleButton->node(), menu->bg_P, menu->bg_L})
        if (n && n->activeInHierarchy()) covers.emplace_back(n->name, n->WorldRect());
    ASSERT_FALSE(covers.empty());
    for (const Card* card : run.Board().cards) {
        if (!card->node()->activeInHierarchy()) continue;
        const engine::Rect r = card->node()->WorldRect();
        for (const auto& [name, c] : covers) {
            const bool overlaps = r.xMin() < c.xMax() && c.xMin() < r.xMax() &&
                                  r.yMin() < c.yMax() && c.yMin() < r.yMax();
            EXPECT_FALSE(overlaps) << "card " << card->Id() << " lies under " << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, TableLayout, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Landscape" : "Portrait"; });

}  // namespace

namespace {

struct Window {
    int width, height;
    // Opened at the first window's size (540x960) and then resized to this one, as a player
    // drags the window's edge: the table keeps the reference size of its start.
    bool resized = false;
};

// Slots and the cards on them, as drawn, at the window sizes the game is played at, opened at
// that size or resized to it: no two that rest side by side overlap, in either orientation (the
// waste slots fan over each other by design and count as one place; a column's cards overlap
// their own column only), each lies inside the window, and none lies under the menu bar, the
// power-up buttons, the top bar or the winnable mark.
class TableAtWindowSize : public ::testing::TestWithParam<Window> {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(kAssets)) << kAssets << " (build the assets)";
    }
    kxtest::TempDir dir_{"kx-e2e-layout-sizes"};
    FixedDeals deals_{SeededOrder(6)};
    engine::Resources resources_{{kAssets}};
};

int Place(int stackId) { return stackId >= 11 && stackId <= 13 ? 11 : stackId; }

// Two rectangles share more than a sliver: places that touch by design (columns without a gap)
// may meet with a rounding error of the canvas scale in the last bits.
bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    constexpr float kRounding = 0.01f;
    return a.xMin() + kRounding < b.xMax() && b.xMin() + kRounding < a.xMax() &&
           a.yMin() + kRounding < b.yMax() && b.yMin() + kRounding < a.yMax();
}

TEST_P(TableAtWindowSize, NoTwoPlacesOverlapAndNoneLiesUnderTheInterface) {
    const Window w = GetParam();
    const bool landscape = w.width > w.height;
    SceneRun run(dir_ / "prefs.db", &deals_, w.resized ? 540 : w.width, w.resized ? 960 : w.height,
                 false, &resources_);
    ASSERT_TRUE(run.Settle(20));
    if (w.resized) {
        run.Headless().engine().GetScreen().SetSize(w.width, w.height);
        run.Headless().RunFor(3.5);
        ASSERT_EQ(run.Manager()->isLandscape, landscape);
    } else if (landscape) {
        run.Manager()->ChangeOrientationOnSetting(GameManager::kLandscape);
        run.Headless().RunFor(3.0);
    }
    ArrangeLongLastColumn(run);
    run.Headless().RunFor(1.0);

    struct Drawn {
        int place;
        std::string what;
        engine::Rect rect;
    };
    std::vector<Drawn> drawn;
    for (const Stack* s : run.Board().stacks) {
        drawn.push_back(
            {Place(s->Id()), "stack " + std::to_string(s->Id()), s->node()->WorldRect()});
        for (const Card* c : s->cardList)
            if (c->node()->activeInHierarchy())
                drawn.push_back(
                    {Place(s->Id()), "card " + std::to_string(c->Id()), c->node()->WorldRect()});
    }
    for (size_t i = 0; i < drawn.size(); ++i) {
        for (size_t j = i + 1; j < drawn.size(); ++j) {
            const Drawn& a = drawn[i];
            const Drawn& b = drawn[j];
            if (a.place == b.place) continue;
            EXPECT_FALSE(Overlap(a.rect, b.rect))
                << a.what << " (place " << a.place << ") over " << b.what << " (place " << b.place
                << ") by "
                << std::min(a.rect.xMax(), b.rect.xMax()) - std::max(a.rect.xMin(), b.rect.xMin())
                << " x "
                << std::min(a.rect.yMax(), b.rect.yMax()) - std::max(a.rect.yMin(), b.rect.yMin());
        }
    }

    UIManager* ui = UIManager::Instance();
    ASSERT_NE(ui, nullptr);
    const engine::Rect window = ui->node()->WorldRect();
    ASSERT_GT(window.w, 0);
    std::vector<std::pair<std::string, engine::Rect>> covers;
    const UIMenu* menu = ui->GetUIView<UIMenu>();
    ASSERT_NE(menu, nullptr);
    for (const engine::Node* n :
         {menu->magicButton->node(), menu->shuffleButton->node(), menu->bg_P, menu->bg_L})
        if (n && n->activeInHierarchy()) covers.emplace_back(n->name, n->WorldRect());
    if (const UITop* top = ui->GetUIView<UITop>())
        for (const engine::Node* n : {top->protrait, top->landspace})
            if (n && n->activeInHierarchy()) covers.emplace_back("top bar", n->WorldRect());
    if (const UIWinMark* mark = ui->node()->GetComponentInChildren<UIWinMark>(); mark && mark->pill)
        if (mark->pill->activeInHierarchy()) covers.emplace_back("mark", mark->pill->WorldRect());
    ASSERT_GE(covers.size(), 4u);
    constexpr float kEdge = 0.5f;  // rounding of the canvas scale
    for (const Drawn& d : drawn) {
        EXPECT_TRUE(
            d.rect.xMin() >= window.xMin() - kEdge && d.rect.xMax() <= window.xMax() + kEdge &&
            d.rect.yMin() >= window.yMin() - kEdge && d.rect.yMax() <= window.yMax() + kEdge)
            << d.what << " is not wholly in the window";
        for (const auto& [name, c] : covers)
            EXPECT_FALSE(Overlap(d.rect, c)) << d.what << " lies under " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TableAtWindowSize,
    ::testing::Values(Window{540, 960}, Window{720, 1280}, Window{600, 800}, Window{1080, 2340},
                      Window{960, 540}, Window{1280, 720}, Window{1600, 720}, Window{1024, 768},
                      Window{1920, 1080}, Window{2560, 1080}, Window{3440, 1000},
                      Window{3840, 1080}, Window{500, 1600}, Window{720, 2400}, Window{1000, 1000},
                      Window{1024, 768, true}, Window{1600, 720, true}, Window{2560, 1080, true},
                      Window{3840, 1080, true}, Window{500, 1600, true}, Window{720, 2400, true},
                      Window{1000, 1000, true}, Window{800, 1000, true}),
    [](const auto& info) {
        return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
               (info.param.resized ? "Resized" : "");
    });

}  // namespace
