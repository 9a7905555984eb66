// The guide: its two styles, the arrows and dots, what a drag settles on, and what it reports.

#include "ui/ui_tip_guide.h"
#include "ui_fixture.h"

#include "engine/components.h"

namespace uitest {
namespace {

// Drives the guide by taps and drags and collects what it reports. Both lists last for the whole
// test, so a second opening adds to what the first one left.
class GuideTest : public UITest {
protected:
    GuideTest() {
        UITipGuideHooks hooks;
        hooks.reportGuide = [this](int page) { guides_.push_back(page); };
        hooks.reportStep = [this](int step) { steps_.push_back(step); };
        // Must come before the first Open, because Show finds the guide by its asset name.
        UITipGuide::RegisterPrefab(hooks);
    }

    // The data picks the style, and an empty value is allowed. The result is null if the view
    // shown is not a guide, and it is returned only after the opening has settled.
    UITipGuide* Open(std::any data = {}) {
        auto* view =
            dynamic_cast<UITipGuide*>(manager_->Show(UITipGuide::kAssetName, std::move(data)));
        Settle();
        return view;
    }
    void Tap(engine::Button* button) {
        head_.Tap(button->node()->WorldRect().center());
        head_.Run(1);
    }
    // Drags the page list by dx screen pixels in `frames` frames, optionally holding still
    // before letting go, then lets any snap finish.
    void Drag(UITipGuide* guide, float dx, int frames, int holdFrames) {
        engine::Input& input = head_->GetInput();
        // Taken once before the press, since each move below is an absolute position measured from
        // it.
        const engine::Vec2 start = guide->scrollRect->node()->WorldRect().center();
        input.QueuePointerDown(start);
        head_.Run(1);
        // Equal steps make the frame count set the speed: 0.2 of a page in 4 frames is 0.05 a
        // frame, 0.6 in 20 frames only 0.03.
        for (int i = 1; i <= frames; ++i) {
            input.QueuePointerMove(
                start +
                engine::Vec2{dx * static_cast<float>(i) / static_cast<float>(frames), 0.0f});
            head_.Run(1);
        }
        // Frames without movement let the speed die down before the release; with 0 the finger
        // lifts while still moving, which makes it a flick.
        head_.Run(holdFrames);
        // The same point as the last move, so letting go adds no distance.
        input.QueuePointerUp(start + engine::Vec2{dx, 0.0f});
        head_.Run(1);
        Settle();
    }
    // Returns all lit dots, so none or two at once fail a comparison with a single page.
    std::vector<int> LitDots(UITipGuide* guide) const {
        std::vector<int> lit;
        for (size_t i = 0; i < guide->mDotElemList.size(); ++i)
            if (guide->mDotElemList[i].mDotOn->activeSelf()) lit.push_back(static_cast<int>(i));
        return lit;
    }
    std::vector<int> guides_, steps_;
};

TEST_F(GuideTest, StyleDecidesBetweenCloseAndSkip) {
    struct Case {
        std::any data;
        bool close;
    };
    // The style may come as a number or as the enum, with the same result, and no data at all
    // behaves like Option.
    const Case cases[] = {
        {1, false},         {UITipGuide::Style::FirstOpen, false},
        {0, true},          {UITipGuide::Style::Option, true},
        {std::any(), true},
    };
    for (const Case& c : cases) {
        UITipGuide* guide = Open(c.data);
        ASSERT_NE(guide, nullptr);
        EXPECT_EQ(guide->mClose2Btn->node()->activeSelf(), c.close);
        EXPECT_EQ(guide->mSkinBtn->node()->activeSelf(), !c.close);
        EXPECT_TRUE(guide->scrollRect->horizontal);
        EXPECT_FALSE(guide->scrollRect->vertical);
        // The guide is closed so that the next case's data applies to a new showing.
        manager_->CloseTop();
        Settle();
    }
}

TEST_F(GuideTest, ArrowsPageThroughAndStopAtBothEnds) {
    UITipGuide* guide = Open(0);
    EXPECT_EQ(guide->scrollRect->PageCount(), 4);
    EXPECT_FALSE(guide->mPreBtn->interactable);
    EXPECT_TRUE(guide->mNextBtn->interactable);
    EXPECT_EQ(LitDots(guide), std::vector<int>{0});
    for (int expected : {1, 2, 3}) {
        Tap(guide->mNextBtn);
        Settle();
        EXPECT_EQ(guide->currentPage, expected);
        // The guide's own page number and the scroll view's position are checked separately, so a
        // turn that updates only one of them is noticed.
        EXPECT_EQ(guide->scrollRect->NearestPage(), expected);
        EXPECT_EQ(LitDots(guide), std::vector<int>{expected});
    }
    EXPECT_FALSE(guide->mNextBtn->interactable);
    EXPECT_TRUE(guide->mPreBtn->interactable);
    Tap(guide->mNextBtn);  // disabled: stays on the last page
    Settle();
    EXPECT_EQ(guide->currentPage, 3);
    Tap(guide->mPreBtn);
    Settle();
    EXPECT_EQ(guide->currentPage, 2);
    EXPECT_EQ(guide->logTurnPage, 0);
}

TEST_F(GuideTest, DragSettlesOnTheNearestPageWhenSlowAndTurnsAtMostOneWhenFast) {
    struct Case {
        const char* name;
        float pages;  // drag length in page widths; negative moves to later pages
        int frames, hold;
        int startPage, endPage;
    };
    // The slow cases are held before release, so distance decides: 0.3 falls back to page 0 and
    // 0.6 goes on to page 1. The flicks are decided by direction: 0.2 is enough to turn, 0.9 still
    // turns only one page, and at either end there is no further page to go to.
    const Case cases[] = {
        {"slow, under half a page", -0.3f, 20, 40, 0, 0},
        {"slow, past half a page", -0.6f, 20, 40, 0, 1},
        {"fast flick, a little", -0.2f, 4, 0, 0, 1},
        {"fast flick, most of a page", -0.9f, 4, 0, 0, 1},
        {"fast flick back", 0.2f, 4, 0, 2, 1},
        {"fast flick at the first page", 0.3f, 4, 0, 0, 0},
        {"fast flick at the last page", -0.3f, 4, 0, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UITipGuide* guide = Open(0);
        // With the loop below, this reaches the start page from whichever page the guide opens on.
        // Each turn settles, so the drag never starts in the middle of a snap.
        while (guide->currentPage < c.startPage) {
            guide->OnNextClick();
            Settle();
        }
        while (guide->currentPage > c.startPage) {
            guide->OnPreClick();
            Settle();
        }
        // Measured from the scroll view, so the fractions in the table do not depend on the screen
        // size.
        const float width = guide->scrollRect->node()->WorldRect().w;
        Drag(guide, c.pages * width, c.frames, c.hold);
        EXPECT_EQ(guide->currentPage, c.endPage);
        EXPECT_EQ(guide->scrollRect->NearestPage(), c.endPage);
        // The content must rest on the page as well as report it; half a unit is allowed for what
        // the snap leaves over.
        EXPECT_NEAR(guide->pageContent->anchoredPosition.x,
                    guide->scrollRect->PagePosition(c.endPage).x, 0.5f);
        EXPECT_EQ(LitDots(guide), std::vector<int>{c.endPage});
        EXPECT_EQ(guide->mPreBtn->interactable, c.endPage > 0);
        EXPECT_EQ(guide->mNextBtn->interactable, c.endPage < 3);
        manager_->CloseTop();
        Settle();
    }
}

TEST_F(GuideTest, TheNewPlayersSkipButtonSaysPlayOnTheLastPage) {
    // A small table of its own gives the labels known words to compare.
    I18NManager* i18n = I18NManager::Create();
    i18n->Table().LoadTable("English", R"({"guide.skip":"Skip","guide.play":"Play"})");
    i18n->Table().SetCurrentLanguage("English");
    UITipGuide* guide = Open(UITipGuide::Style::FirstOpen);
    const auto* label = guide->mSkinBtn->node()->Find("Label")->GetComponent<engine::Text>();
    EXPECT_EQ(label->text, "Skip");
    // The taps lead to pages 1, 2 and 3, and only the last of them changes the label.
    for (const char* expected : {"Skip", "Skip", "Play"}) {
        Tap(guide->mNextBtn);
        Settle();
        EXPECT_EQ(label->text, expected) << guide->currentPage;
    }
    // Back a page by a drag: it is a way to skip again.
    Drag(guide, guide->scrollRect->node()->WorldRect().w * 0.6f, 20, 40);
    // The slow drag of 0.6 of a page settles by distance, from 3 to 2, and the label must follow a
    // drag just as it follows the arrows.
    EXPECT_EQ(guide->currentPage, 2);
    EXPECT_EQ(label->text, "Skip");
}

TEST_F(GuideTest, ClosingReportsThePageReachedOnlyForANewPlayer) {
    UITipGuide* guide = Open(1);
    guide->OnNextClick();
    Settle();
    Tap(guide->mSkinBtn);
    Settle();
    EXPECT_FALSE(guide->IsActive());
    // One turn leads to index 1 and the report says 2, so reported pages count from 1.
    EXPECT_EQ(guides_, std::vector<int>{2});
    EXPECT_EQ(steps_, std::vector<int>{UITipGuide::kCloseStep});

    Open(0);
    Tap(guide->mClose2Btn);
    Settle();
    // Closing the Option style leaves the page list as it was, while the close step is reported
    // for both styles.
    EXPECT_EQ(guides_, std::vector<int>{2});
    EXPECT_EQ(steps_, (std::vector<int>{UITipGuide::kCloseStep, UITipGuide::kCloseStep}));
}

}  // namespace
TEST_F(GuideTest, EveryPageKeepsItsTextOffItsPictureInBothOrientations) {
    for (const bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        // Size and orientation are both set before opening, so the pages are measured in the
        // layout under test.
        head_->GetScreen().SetSize(landscape ? 1280 : 720, landscape ? 720 : 1280);
        manager_->ChangeUIOrientation(landscape);
        UITipGuide* guide = Open(0);
        ASSERT_NE(guide, nullptr);
        // Also guards the indexing of the children in the loop.
        ASSERT_EQ(guide->pageContent->children().size(), size_t{UITipGuide::kPageCount});
        for (int page = 0; page < UITipGuide::kPageCount; ++page) {
            engine::Node* pageNode = guide->pageContent->children()[page].get();
            auto* item = pageNode->GetComponent<UITipGuideItem>();
            ASSERT_NE(item, nullptr);
            // The group with the page's own index is the one whose picture and text are measured.
            engine::Node* group = item->mGuideList[page];
            const engine::Rect picture = group->Find("Picture")->WorldRect();
            const engine::Rect text = group->Find("Text")->WorldRect();
            const engine::Rect whole = pageNode->WorldRect();
            EXPECT_FALSE(picture.Overlaps(text)) << "page " << page + 1;
            // The picture must also stay within its page from top to bottom, with half a unit for
            // rounding.
            EXPECT_GE(picture.yMin(), whole.yMin() - 0.5f) << "page " << page + 1;
            EXPECT_LE(picture.yMax(), whole.yMax() + 0.5f) << "page " << page + 1;
        }
        manager_->CloseTop();
        Settle();
    }
}

}  // namespace uitest
