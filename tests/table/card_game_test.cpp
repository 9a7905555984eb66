// The rules framework's configuration errors, and the card's hint and wand anchors.
#include <gtest/gtest.h>

#include "table_fixture.h"

namespace {

// A game that configures nothing.
class BareGame : public CardGame {
public:
    using CardGame::CardGame;
    void InitCardAndStack(engine::Node*) override {}
    void DealCards() override {}
    void SetStacks(bool) override {}
    void LoadCards() override {}
    Stack* DoubleTapTest(Card*) override { return nullptr; }
    bool CardTest(const Stack*, const Card*) override { return false; }
    int OnMainStackTouch() override { return 0; }
    bool WinTest() override { return false; }
    std::optional<CardAndStack> HintTest(std::vector<CardAndStack>&) override {
        return std::nullopt;
    }
    bool AddCardToMovementGameTest(Card*) override { return true; }
    int AddPointsToScore(const std::vector<Card*>&, const std::vector<int>&,
                         const std::vector<int>&, bool) override {
        return 0;
    }
};

template <class F>
std::string ErrorOf(F f) {
    try {
        f();
    } catch (const CardGameConfigError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(CardGameConfig, MistakesRaiseTheirErrors) {
    ShareData board;
    BareGame g(board);
    EXPECT_EQ(ErrorOf([&] { g.GetMainStack(); }), "No main stack specified");
    EXPECT_EQ(ErrorOf([&] { g.GetLastTableauId(); }), "No last tableau stack specified");
    EXPECT_EQ(ErrorOf([&] { g.GetDiscardStack(); }), "No discard stack specified");
    EXPECT_EQ(ErrorOf([&] { g.SetCardFamilies(1, 2, 5, 4); }),
              "Card families can be between 1 and 4");
    g.SetFoundationStackIDs({3, 4});
    EXPECT_EQ(ErrorOf([&] { g.FoundationStacksContain(3); }), "No last tableau stack specified");
    g.SetLastTableauID(2);
    EXPECT_TRUE(g.FoundationStacksContain(4));
    EXPECT_FALSE(g.FoundationStacksContain(2));
    EXPECT_FALSE(g.MainStacksContain(9));  // no main stacks
    g.SetDirections({1, 2, 3, 4, 0, 9});
    const std::vector<Stack::SpacingDirection> expected = {
        Stack::SpacingDirection::DOWN, Stack::SpacingDirection::UP,
        Stack::SpacingDirection::LEFT, Stack::SpacingDirection::RIGHT,
        Stack::SpacingDirection::NONE, Stack::SpacingDirection::NONE};
    EXPECT_EQ(*g.Directions(), expected);
}

class CardAnchors : public TableFixture {};

TEST_F(CardAnchors, HintAndMagicWandPositions) {
    ClearTable();
    Place(3, {-Id("5C") - 1, Id("KH"), Id("QS")});  // column at x = 0
    Place(6, {Id("9D")});                           // column at x = 306
    Card* q = C(Id("QS"));
    const float y = q->node()->localPosition().y;
    EXPECT_EQ(q->GetHintPosition(), engine::Vec3(0, 300 + y, 1));
    // x = 0 is not the right half: the wand stands to the right, facing left.
    EXPECT_EQ(q->GetMagicMovePosition(), engine::Vec3(0 + 51 + 30, 300 + y + 65, 1));
    EXPECT_EQ(C(Id("9D"))->GetMagicMovePosition(), engine::Vec3(306 - 51 - 30, 300 + 65, -1));
    EXPECT_EQ(S(3)->GetHintCardPosition(), engine::Vec3(0, 300 + y - S(3)->spacing, 1));
    // A card on no stack.
    C(Id("2H"))->RemoveFromCurrentStack();
    EXPECT_EQ(C(Id("2H"))->GetMagicMovePosition(), engine::Vec3(0, 0, 1));
}

TEST_F(CardAnchors, TapOnTheStockIsFoundByItsRectangle) {
    const engine::Vec2 centre = S(14)->node()->WorldRect().center();
    EXPECT_TRUE(game_->TestIfMainStackTouched(centre.x, centre.y));
    const engine::Vec2 column = S(0)->node()->WorldRect().center();
    EXPECT_FALSE(game_->TestIfMainStackTouched(column.x, column.y));
}

TEST_F(CardAnchors, LongestRunForAnEmptyColumn) {
    ClearTable();
    Place(0, {-Id("2C") - 1, Id("9H"), Id("8S"), Id("7D")});
    Place(1, {-Id("3C") - 1, Id("KD")});
    Place(2, {Id("5H"), Id("4S")});  // already fills its column: not a candidate
    // The search looks at ids 0..9, foundations 7..9 included; fill them so a column is found.
    Place(7, {Id("AC")});
    Place(8, {Id("AH")});
    Place(9, {Id("AS")});
    const auto best = game_->FindBestSequenceToMoveToEmptyStack(rules::ALTERNATING_COLOR);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->cardId, Id("KD"));  // only a king may go to an empty column
    EXPECT_EQ(best->stackId, 6);        // the last empty column among 0..9
}
