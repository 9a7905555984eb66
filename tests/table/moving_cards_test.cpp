// The picked-up group: building it, dragging it, sending it back, dropping it.
#include <gtest/gtest.h>

#include "table_fixture.h"

// Exercises the group of picked-up cards through the calls a drag makes. Add takes a card with
// everything above it, Move shifts the group, and either ReturnBack or MoveToDestination ends the
// drag. Reset empties the group, which matters because a card's own Test depends on how many cards
// are held.
class MovingCardsTest : public TableFixture {};

TEST_F(MovingCardsTest, GroupIsTheCardAndEverythingAbove) {
    ClearTable();
    Place(2, {Id("9S"), Id("8H"), Id("7C"), Id("6D"), Id("5S")});
    // Only the bottom card is named; the 6 and the 5 above it join by themselves, which gives a
    // size of 3.
    moving_->Add(C(Id("7C")));
    ASSERT_EQ(moving_->GetSize(), 3);
    EXPECT_EQ(moving_->cardList[0], C(Id("7C")));
    EXPECT_EQ(moving_->cardList[2], C(Id("5S")));
    EXPECT_FALSE(moving_->HasSingleCard());
    EXPECT_FLOAT_EQ(moving_->spacing, S(2)->spacing);
    // A group of more than one card never lands on a foundation, even when its bottom fits.
    ClearTable();
    Place(7, {Id("AH")});
    Place(0, {Id("2H"), Id("KC")});
    moving_->Reset();
    moving_->Add(C(Id("2H")));
    EXPECT_FALSE(C(Id("2H"))->Test(S(7)));
    moving_->Reset();
    EXPECT_TRUE(C(Id("KC"))->Test(S(1)));
}

TEST_F(MovingCardsTest, ReturnedGroupGoesBackToItsStack) {
    ClearTable();
    // Place takes a face-down card as -id - 1. The extra 1 is needed because id 0 has no negative
    // of its own.
    Place(1, {-Id("2C") - 1, Id("9D"), Id("8C")});
    const float y8 = C(Id("8C"))->node()->localPosition().y;
    const engine::Vec3 start = C(Id("9D"))->GetScreenPosition();
    moving_->Add(C(Id("9D")), {start.x, start.y});
    moving_->SetMoveStarted(true);
    EXPECT_EQ(C(Id("9D"))->node()->parent(), moving_->cardsGo);
    // Once the move has started the cards hang under cardsGo, so the second card's offset is
    // measured from the group and not from its column.
    EXPECT_FLOAT_EQ(C(Id("8C"))->node()->localPosition().y, -moving_->spacing);
    for (int i = 0; i < 10; ++i) {
        moving_->Move({40, -60});
        headless_.Run(1);
    }
    const engine::Vec2 dragged = C(Id("9D"))->node()->WorldRect().center();
    // Ten moves of (40, -60) add up to (400, -600).
    EXPECT_NEAR(dragged.x - start.x, 400, 1);
    EXPECT_NEAR(dragged.y - start.y, -600, 1);
    moving_->ReturnBack();
    moving_->Reset();
    Settle();
    EXPECT_EQ(C(Id("9D"))->node()->parent(), S(1)->CardContainer());
    EXPECT_EQ(C(Id("8C"))->node()->parent(), S(1)->CardContainer());
    EXPECT_FLOAT_EQ(C(Id("8C"))->node()->localPosition().y, y8);
    EXPECT_EQ(Ids(1), (std::vector<int>{Id("2C"), Id("9D"), Id("8C")}));
    EXPECT_FALSE(C(Id("2C"))->isUp);
}

TEST_F(MovingCardsTest, DropFromTheWasteRefillsTheFanOneFrameLater) {
    ClearTable();
    Place(13, {Id("3C"), Id("4C")});
    Place(12, {Id("5C")});
    Place(11, {Id("6H")});
    Place(0, {Id("7S")});
    moving_->Add(C(Id("6H")));
    moving_->MoveToDestination(S(0), true);
    EXPECT_TRUE(S(11)->IsEmpty());
    headless_.Run(1);
    // Each slot passes its card on: the 5 from slot 12 to 11, then the 4 from the top of slot 13
    // to 12.
    EXPECT_EQ(Ids(11), std::vector<int>{Id("5C")});
    EXPECT_EQ(Ids(12), std::vector<int>{Id("4C")});
}

TEST_F(MovingCardsTest, FoundationLandingPlaysTheSuitEffect) {
    ClearTable();
    Place(3, {Id("AD")});
    moving_->Add(C(Id("AD")));
    moving_->MoveToDestination(S(9), true);
    // -1 means that no effect has played yet: it belongs to the landing, not to the drop. The
    // index expected later is the suit value less one.
    EXPECT_EQ(S(9)->LastParticlePlayed(), -1);
    headless_.RunFor(0.25);
    EXPECT_EQ(S(9)->LastParticlePlayed(), SUIT_DIAMONDS - 1);
}
