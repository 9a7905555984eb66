// The deal-by-number box: what typing makes of the field, the problems it names, and that only a
// number in range is dealt.

#include <SDL_keycode.h>

#include "ui/ui_deal_number.h"
#include "ui/ui_message_box_text.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

constexpr uint32_t kMax = 999999999;

TEST(DealNumberEntry, TypingKeepsDigitsAndNamesTheProblem) {
    using P = DealNumberEntry::Problem;
    struct Case {
        const char* typed;
        const char* digits;
        P typing;  // what Type answers
        uint32_t number;
        P problem;  // what Number answers
    } cases[] = {
        {"12345", "12345", P::None, 12345, P::None},
        {"1", "1", P::None, 1, P::None},
        {"999999999", "999999999", P::None, kMax, P::None},
        {"007", "007", P::None, 7, P::None},
        {"", "", P::None, 0, P::Empty},
        {"0", "0", P::None, 0, P::OutOfRange},
        {"1000000000", "1000000000", P::None, 0, P::OutOfRange},
        {"99999999999999", "9999999999", P::None, 0, P::OutOfRange},  // ten digits kept
        {"4a2", "42", P::NotADigit, 42, P::None},
        {"-5", "5", P::NotADigit, 5, P::None},
        {"١٢", "", P::NotADigit, 0, P::Empty},  // other scripts' digits are not ours
        {" ", "", P::NotADigit, 0, P::Empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        DealNumberEntry entry(kMax);
        EXPECT_EQ(entry.Type(c.typed), c.typing);
        EXPECT_EQ(entry.Digits(), c.digits);
        P why = P::None;
        EXPECT_EQ(entry.Number(&why), c.number);
        EXPECT_EQ(why, c.problem);
    }
    DealNumberEntry entry(kMax);
    entry.Type("123");
    entry.Backspace();
    EXPECT_EQ(entry.Digits(), "12");
    entry.Backspace();
    entry.Backspace();
    entry.Backspace();  // nothing left: no harm
    EXPECT_EQ(entry.Digits(), "");
}

class DealNumberBox : public UITest {
protected:
    DealNumberBox() {
        UIDealNumber::RegisterPrefab();
        UseEnglishTexts(texts_);
    }
    UIDealNumber* Open() {
        UIDealNumber* box = UIDealNumber::Show(kMax, [this](uint32_t n) { dealt_.push_back(n); });
        Settle();
        return box;
    }
    void Type(const std::string& text) {
        head_->GetInput().QueueText(text);
        head_.Run(1);
    }
    void Key(SDL_Keycode key) {
        head_->GetInput().QueueKeyDown(key);
        head_.Run(1);
    }
    engine::Resources texts_{
        std::vector<std::filesystem::path>{std::filesystem::path(KX_SOURCE_DIR) / "assets"}};
    std::vector<uint32_t> dealt_;
};

TEST_F(DealNumberBox, RefusesBadInputWithAMessageAndDealsANumberInRange) {
    UIDealNumber* box = Open();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsActive());
    EXPECT_EQ(box->fieldText->text, "|");
    EXPECT_EQ(box->promptText->text, "Type a deal number from 1 to 999999999.");

    // Deal with nothing typed: named, nothing dealt, the box stays.
    Key(SDLK_RETURN);
    EXPECT_EQ(box->ShownProblem(), DealNumberEntry::Problem::Empty);
    EXPECT_EQ(box->messageText->text, ui::Localized("dealNumber.empty"));

    // A letter is refused with its own message; the digits around it are kept.
    Type("1x");
    EXPECT_EQ(box->ShownProblem(), DealNumberEntry::Problem::NotADigit);
    EXPECT_EQ(box->messageText->text, ui::Localized("dealNumber.digitsOnly"));
    EXPECT_EQ(box->fieldText->text, "1|");

    // Too large a number: the message names it and the range.
    Type("000000000");
    EXPECT_EQ(box->ShownProblem(), DealNumberEntry::Problem::None);
    box->OnDealClick();
    EXPECT_EQ(box->ShownProblem(), DealNumberEntry::Problem::OutOfRange);
    EXPECT_EQ(box->messageText->text,
              "1000000000 is not a deal number. Type one from 1 to 999999999.");
    EXPECT_TRUE(dealt_.empty());
    EXPECT_TRUE(box->IsActive());

    // Backspace down to "100", then Enter deals it and the box closes.
    for (int i = 0; i < 7; ++i) Key(SDLK_BACKSPACE);
    EXPECT_EQ(box->fieldText->text, "100|");
    EXPECT_EQ(box->ShownProblem(), DealNumberEntry::Problem::None);
    Key(SDLK_RETURN);
    EXPECT_EQ(dealt_, std::vector<uint32_t>{100});
    Settle();
    EXPECT_FALSE(box->IsActive());

    // Typing while closed changes nothing; opened again, the field starts empty.
    Type("5");
    Key(SDLK_RETURN);
    EXPECT_EQ(dealt_.size(), 1u);
    box = Open();
    EXPECT_EQ(box->fieldText->text, "|");
    box->OnCancelClick();
    Settle();
    EXPECT_FALSE(box->IsActive());
    EXPECT_EQ(dealt_.size(), 1u);
}

}  // namespace
}  // namespace uitest
