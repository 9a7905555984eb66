// Message boxes: the four assets, which button runs which callback, the close, and the quit box.

#include "ui/ui_message_box.h"
#include "ui/ui_message_box_text.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Serves both as the point to tap and as the way to tell which of two buttons lies further left.
engine::Vec2 Centre(const engine::Node* node) { return node->WorldRect().center(); }

// Opens boxes whose two callbacks count their calls, so a test can tell from oks_ and cancels_
// which answer was given and how often.
class MessageBoxTest : public UITest {
protected:
    MessageBoxTest() { UIMessageBox::RegisterPrefabs(); }

    UIMessageBox* Open(UIMessageBoxStyle style, const std::string& text = "Sure?") {
        UIMessageBox* box = UIMessageBox::Show(
            style, text, [this] { ++oks_; }, [this] { ++cancels_; });
        Settle();
        return box;
    }
    // Taps a position on the screen rather than calling the button, so the press takes the same
    // route as a real one. A single frame then runs, which leaves the box still closing when the
    // caller looks at it.
    void TapButton(engine::Button* button) {
        ASSERT_NE(button, nullptr);
        head_.Tap(Centre(button->node()));
        head_.Run(1);
    }
    int oks_ = 0, cancels_ = 0;
};

// The last field is read only when hasCancel is true. The OK row's value for it therefore has no
// effect.
struct StyleCase {
    UIMessageBoxStyle style;
    const char* asset;
    bool hasCancel;
    // For two buttons: whether the OK (yes) button is the left one.
    bool okOnTheLeft;
};

TEST_F(MessageBoxTest, EachStyleShowsItsOwnAssetWithItsButtonsInOrder) {
    const StyleCase cases[] = {
        {UIMessageBoxStyle::OK, "UIMessageBoxOK", false, false},
        {UIMessageBoxStyle::YN, "UIMessageBoxYN", true, true},
        {UIMessageBoxStyle::NY, "UIMessageBoxNY", true, false},
        {UIMessageBoxStyle::Quit, "UIQuit", true, false},
    };
    // Boxes stay open from one pass to the next, so each new one must land at the back of
    // viewList, above the earlier ones.
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.asset);
        // The asset name doubles as the message, giving each box a different text to check.
        UIMessageBox* box = Open(c.style, c.asset);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->node()->name, c.asset);
        EXPECT_EQ(box->node()->parent(), manager_->popupRoot);
        EXPECT_EQ(box->contentText->text, c.asset);
        ASSERT_NE(box->okButton, nullptr);
        EXPECT_EQ(box->cancelButton != nullptr, c.hasCancel);
        if (c.hasCancel) {
            const bool okLeft =
                Centre(box->okButton->node()).x < Centre(box->cancelButton->node()).x;
            EXPECT_EQ(okLeft, c.okOnTheLeft);
        }
        EXPECT_EQ(manager_->viewList.back(), box);
    }
    // Four styles with four assets leave four separate entries, so no style reuses another's view.
    EXPECT_EQ(manager_->viewDict.size(), 4u);
}

TEST_F(MessageBoxTest, UnknownStyleShowsNothing) {
    // The value 7 matches none of the styles used here. Show must return null and also leave no
    // half-opened view in the list.
    EXPECT_EQ(UIMessageBox::Show(static_cast<UIMessageBoxStyle>(7), "x", {}, {}), nullptr);
    EXPECT_TRUE(manager_->viewList.empty());
}

TEST_F(MessageBoxTest, EachButtonRunsOnlyItsCallbackOnceThenTheBoxCloses) {
    // Holds the counts expected after two taps on the same button: tapping No on a YN box must
    // give 0 and 1, not 0 and 2.
    struct Case {
        UIMessageBoxStyle style;
        bool tapOk;
        int oks, cancels;
    };
    const Case cases[] = {
        {UIMessageBoxStyle::OK, true, 1, 0},    {UIMessageBoxStyle::YN, true, 1, 0},
        {UIMessageBoxStyle::YN, false, 0, 1},   {UIMessageBoxStyle::NY, true, 1, 0},
        {UIMessageBoxStyle::NY, false, 0, 1},   {UIMessageBoxStyle::Quit, true, 1, 0},
        {UIMessageBoxStyle::Quit, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(UIMessageBox::AssetName(c.style) + (c.tapOk ? " ok" : " cancel"));
        // All cases share one fixture object, so counts from the previous case would otherwise
        // carry over.
        oks_ = cancels_ = 0;
        UIMessageBox* box = Open(c.style);
        // An OK box has no cancel button, which is why the table has no cancel row for that style.
        engine::Button* button = c.tapOk ? box->okButton : box->cancelButton;
        TapButton(button);
        // A second tap during the close wait must not run the callback again.
        TapButton(button);
        EXPECT_EQ(oks_, c.oks);
        EXPECT_EQ(cancels_, c.cancels);
        EXPECT_TRUE(box->IsClosing());
        Settle();
        EXPECT_FALSE(box->IsActive());
        // Closing deactivates the node and does not destroy it, so the box pointer can still be
        // read here.
        EXPECT_FALSE(box->node()->activeSelf());
    }
}

TEST_F(MessageBoxTest, OkWithoutCallbackStillCloses) {
    UIMessageBox* box = UIMessageBox::Show("Done", {});
    Settle();
    TapButton(box->okButton);
    Settle();
    EXPECT_FALSE(box->IsActive());
}

TEST_F(MessageBoxTest, CallbackThatOpensTheSameBoxAgainKeepsTheNewMessageShown) {
    // The second Show runs inside the first box's OK callback, in the middle of answering it. The
    // close begun by that tap must not hide the new message, and the same box pointer is expected
    // to carry it.
    UIMessageBox* box = UIMessageBox::Show("First", [] { UIMessageBox::Show("Second", {}); });
    Settle();
    TapButton(box->okButton);
    Settle();
    EXPECT_TRUE(box->IsActive());
    EXPECT_EQ(box->contentText->text, "Second");
}

TEST_F(MessageBoxTest, QuitBoxConfirmsOnQuitAndTheBackKeyClosesItWithoutAnswer) {
    UIMessageBox* quit = Open(UIMessageBoxStyle::Quit, ui::Localized("option.quitGame"));
    EXPECT_EQ(quit->node()->name, "UIQuit");
    // The back key closes the box without answering it.
    ASSERT_TRUE(manager_->CloseTop());
    Settle();
    EXPECT_FALSE(quit->IsActive());
    // Neither count can go below zero, so a zero sum proves that neither callback ran.
    EXPECT_EQ(oks_ + cancels_, 0);

    // The result is not kept because the closed view is reused for the same asset: quit still
    // points at the box that is now open.
    Open(UIMessageBoxStyle::Quit);
    TapButton(quit->okButton);
    EXPECT_EQ(oks_, 1);
    EXPECT_EQ(cancels_, 0);
}

TEST(LocalizedText, FirstCharactersNeverSplitsACharacter) {
    // The limit counts characters, not bytes. A limit of 2 keeps 3 bytes of the accented word and
    // 6 bytes of the Japanese one. A limit at or beyond the length returns the whole text.
    struct Case {
        std::string text;
        size_t limit;
        std::string expected;
    };
    const Case cases[] = {
        {"hello", 3, "hel"},
        {"hello", 5, "hello"},
        {"hello", 9, "hello"},
        {"", 2, ""},
        {"h\xC3\xA9llo", 2, "h\xC3\xA9"},                                         // é is two bytes
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 2, "\xE6\x97\xA5\xE6\x9C\xAC"},  // 日本語
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::FirstCharacters(c.text, c.limit), c.expected) << c.text;
}

}  // namespace
}  // namespace uitest
