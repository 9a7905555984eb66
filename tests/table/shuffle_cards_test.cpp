// The exchange of the shuffle power-up on the live table.

#include <gtest/gtest.h>

#include <map>

#include "foundation/kx_utils.h"
#include "table/shuffle_cards.h"
#include "table_fixture.h"

namespace {

// Builds tables with known hidden, waste and stock cards, runs ShuffleCards::Exchange on them and
// checks what moved. Hidden and Main collect the two sides in stack order, bottom card first, and
// the tests pass both lists to the exchange. Stack sizes and the number of hidden cards must come
// out unchanged, since cards only trade places.
class ShuffleExchange : public TableFixture {
protected:
    void TearDown() override {
        // The random source is set through a static call and would otherwise carry over into later
        // tests.
        KX::Utils::SetRandomSource({});
        TableFixture::TearDown();
    }
    std::vector<Card*> Hidden() const {
        std::vector<Card*> out;
        for (int s = 0; s <= 6; ++s)
            for (Card* c : S(s)->cardList)
                if (!c->isUp) out.push_back(c);
        return out;
    }
    std::vector<Card*> Main() const {
        std::vector<Card*> out;
        for (int s = 11; s <= 14; ++s)
            for (Card* c : S(s)->cardList) out.push_back(c);
        return out;
    }
};

}  // namespace

TEST_F(ShuffleExchange, ExchangesAtMostFiveAndNeverMoreThanEitherSideHolds) {
    // The expected count is the smallest of 5, the hidden cards and the waste and stock cards: 9
    // and 12 give 5, while 7 and 2 give 2.
    struct Case {
        int hidden;
        int main;
        int exchanged;
    } cases[] = {{3, 10, 3}, {7, 2, 2}, {9, 12, 5}, {0, 6, 0}, {4, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hidden) + " hidden, " + std::to_string(c.main) +
                     " on waste and stock");
        ClearTable();
        int id = 0;
        for (int i = 0; i < c.hidden; ++i) Place(i % 7, {-(id++) - 1});
        // Each column gets a face-up card on top of its hidden ones, so Hidden has to skip it.
        for (int s = 0; s <= 6; ++s) Place(s, {id++});
        for (int i = 0; i < c.main; ++i) Place(i == 0 ? 11 : 14, {id++});
        std::vector<Card*> hidden = Hidden();
        const std::vector<Card*> main = Main();
        std::vector<int> sizes;
        for (Stack* s : board_->stacks) sizes.push_back(s->GetSize());
        EXPECT_EQ(ShuffleCards::Exchange(hidden, main), c.exchanged);
        std::vector<int> after;
        for (Stack* s : board_->stacks) after.push_back(s->GetSize());
        EXPECT_EQ(after, sizes) << "an exchange keeps every stack's size";
        EXPECT_EQ(static_cast<int>(Hidden().size()), c.hidden) << "as many hidden cards as before";
    }
}

TEST_F(ShuffleExchange, TheVisibleWasteCardGoesFaceDownIntoAColumnAndAHiddenCardTakesItsPlace) {
    ClearTable();
    Place(0, {-1, -2, -3, 10});  // AC 2C 3C face down under JC
    Place(1, {-14, -15, -16, -17, 20});
    Place(11, {30});
    Place(14, {40});
    // A source that always answers 0 makes the choice of hidden cards the same on every run.
    KX::Utils::SetRandomSource([](int) { return 0; });
    std::vector<Card*> hidden = Hidden();
    const std::vector<Card*> main = Main();
    // Places are recorded by card pointer before the exchange, so they can still be looked up
    // whatever order the hidden list has afterwards.
    std::map<Card*, std::pair<int, int>> before;
    for (Card* c : hidden) before[c] = {c->GetStackId(), c->GetIndexOnStack()};
    // Seven hidden cards face two on the waste and stock, so two pairs trade. Main lists the waste
    // card first, which pairs it with hidden[0] and the stock card with hidden[1].
    ASSERT_EQ(ShuffleCards::Exchange(hidden, main), 2);
    Card* waste = C(30);
    Card* stock = C(40);
    EXPECT_LE(waste->GetStackId(), 6);
    EXPECT_FALSE(waste->isUp);
    EXPECT_LE(stock->GetStackId(), 6);
    EXPECT_FALSE(stock->isUp);
    Card* nowWaste = S(11)->GetTopCard();
    ASSERT_NE(nowWaste, nullptr);
    // The face belongs to the place, not to the card: the hidden card turns up on the waste, while
    // the one sent to the stock stays face down.
    EXPECT_TRUE(nowWaste->isUp);
    EXPECT_EQ(nowWaste, hidden[0]);
    EXPECT_EQ(S(14)->GetTopCard(), hidden[1]);
    EXPECT_FALSE(hidden[1]->isUp);
    // Each exchanged pair traded exact places.
    EXPECT_EQ(std::make_pair(waste->GetStackId(), waste->GetIndexOnStack()), before[hidden[0]]);
    EXPECT_EQ(std::make_pair(stock->GetStackId(), stock->GetIndexOnStack()), before[hidden[1]]);
    for (int f = 7; f <= 10; ++f) EXPECT_TRUE(S(f)->IsEmpty());
}
