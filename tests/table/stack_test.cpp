// Stack layout on the live table: squeeze, fan positions, faces by stack kind, saved form.
#include <gtest/gtest.h>

#include "table_fixture.h"

class StackTest : public TableFixture {};

TEST_F(StackTest, SqueezeCases) {
    // A column of 6 face-down and 10 face-up cards with D = 46, F = 20: the default height is
    // 6*20 + 9*46 + h/2 = 534 + 65.
    struct Case {
        float D, F, max;
        bool squeezed;
        float spacing, faceDown;
    };
    const Case cases[] = {
        {46, 20, 600, false, 46, 20},  // 599 fits
        {46, 20, 598, true, 36, 10},   // just too long: 10 and 36
        {20, 20, 100, true, 10, 10},   // default height too big: D-10 with no lower bound
    };
    for (const Case& c : cases) {
        ClearTable();
        Stack::defaultSpacing = c.D;
        Stack::defaultFaceDownSpacing = c.F;
        Stack* s = S(0);
        s->ApplyDefaultSpacing();
        for (int i = 0; i < 16; ++i) {
            Card* card = C(i);
            s->AddCard(card);
            card->Flip(i >= 6, false);
        }
        // Lay the column out flat first so that the current height does not decide.
        for (Card* card : s->cardList) card->SetPosition({0, 0, 0});
        s->spacingMax = c.max;
        EXPECT_EQ(s->FixCardSpacing(), c.squeezed) << c.max;
        EXPECT_FLOAT_EQ(s->spacing, c.spacing);
        EXPECT_FLOAT_EQ(s->faceDwonSpacing, c.faceDown);
    }
    // Squeezing because the current height is already too big keeps a 15 pixel floor.
    Stack* s = S(0);
    Stack::defaultSpacing = 20;
    s->GetTopCard()->SetPosition({0, -900, 1});
    s->spacingMax = 100;
    EXPECT_TRUE(s->FixCardSpacing());
    EXPECT_FLOAT_EQ(s->spacing, 15);
    EXPECT_FLOAT_EQ(s->faceDwonSpacing, 10);
}

TEST_F(StackTest, FanPositionsFollowFaces) {
    ClearTable();
    Place(2, {-1, -2, 3, 4});  // two face down, two face up
    Stack* s = S(2);
    const float F = s->faceDwonSpacing, D = s->spacing;
    EXPECT_FLOAT_EQ(F, 20);
    EXPECT_FLOAT_EQ(D, 46 * Card::scale);
    const float expected[] = {0, -F, -2 * F, -2 * F - D};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(s->GetCard(i)->node()->localPosition().y, expected[i]) << i;
    // Only the bottom card casts a shadow.
    EXPECT_TRUE(s->GetCard(0)->shadowList[0]->activeSelf());
    EXPECT_FALSE(s->GetCard(3)->shadowList[0]->activeSelf());
    // A stack laid out on one spot puts every card there whatever its face.
    Place(7, {0, 1, 2});
    for (Card* c : S(7)->cardList) EXPECT_FLOAT_EQ(c->node()->localPosition().y, 0);
}

TEST_F(StackTest, FacesByStackKindAndLookups) {
    ClearTable();
    Card* c = C(5);
    c->Flip(true, false);
    S(14)->AddCard(c);
    EXPECT_FALSE(c->isUp);
    c->RemoveFromCurrentStack();
    S(12)->AddCard(c);
    EXPECT_TRUE(c->isUp);
    Place(3, {7, 8, 9});
    EXPECT_EQ(S(3)->GetCardFromTop(0), C(9));
    EXPECT_EQ(S(3)->GetCardFromTop(2), C(7));
    EXPECT_EQ(S(3)->GetCardFromTop(3), nullptr);
    EXPECT_EQ(S(3)->GetCard(3), nullptr);
    EXPECT_EQ(S(4)->GetTopCard(), nullptr);
    EXPECT_EQ(C(8)->GetIndexOnStack(), 1);
    EXPECT_TRUE(C(9)->IsTopCard());
    EXPECT_TRUE(C(7)->IsFirstCard());
}

TEST_F(StackTest, SavedFormAndLoad) {
    ClearTable();
    Place(4, {Id("KS"), Id("QH")});
    EXPECT_EQ(Ids(4), (std::vector<int>{Id("KS"), Id("QH")}));
    S(5)->spacing = 3;
    S(5)->Load({});
    EXPECT_TRUE(S(5)->IsEmpty());
    EXPECT_FLOAT_EQ(S(5)->spacing, Stack::defaultSpacing);
    // Ids that do not exist are skipped, not fatal.
    S(6)->Load({Id("2C"), 77, -3});
    EXPECT_EQ(Ids(6), (std::vector<int>{Id("2C")}));
}

TEST_F(StackTest, CardSaveStates) {
    Card* c = C(3);
    c->Flip(true, false);
    c->node()->SetActive(false);
    EXPECT_EQ(c->GetSaveState(), Card::INVISBLE);
    c->Load(Card::INVISBLE);
    EXPECT_TRUE(c->isUp);  // hiding keeps the face
    c->Load(Card::FACED_DOWN);
    EXPECT_TRUE(c->node()->activeSelf());
    EXPECT_EQ(c->GetSaveState(), Card::FACED_DOWN);
    c->Load(7);  // unknown: no change
    EXPECT_EQ(c->GetSaveState(), Card::FACED_DOWN);
}
