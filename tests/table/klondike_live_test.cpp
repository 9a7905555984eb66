// The Klondike rules on the live, animated table: geometry, the shared move, the deal routine,
// and a long randomized cross-check of every action against the pure rules on a Position.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "foundation/event_manager.h"
#include "foundation/msg_type.h"
#include "foundation/prefs_key.h"
#include "table_fixture.h"

// The fixture ties the live board to the pure Position model. StackOnStock puts a known card order
// on the stock, the tests act on the board and let the animation settle, and Snapshot reads the
// result back as a Position that can be compared with what the klondike functions give for the
// same order and actions. The other tests check sizes, placement, sibling order and message counts
// directly on the board and its nodes.
class KlondikeLive : public TableFixture {
protected:
    // Reads each stack from index 0 upward with both id and face state, so a wrong order inside a
    // stack or a card left face down also shows up in a comparison.
    Position Snapshot() const {
        Position p;
        const LiveBoard b{*board_};
        for (int s = 0; s < klondike::kStackCount; ++s)
            for (int i = 0; i < b.Size(s); ++i) p.Push(s, b.Id(s, i), b.Up(s, i));
        return p;
    }
    // The last id of the order ends up on top of the stock. Position::Deal takes its cards from
    // the end of the order too, so the same vector must be given to both sides.
    void StackOnStock(const std::vector<int>& order) {
        ClearTable();
        for (int id : order) S(klondike::kStock)->AddCard(C(id));
    }
};

TEST_F(KlondikeLive, ReferenceScreenSizes) {
    struct Case {
        int w, h, refW, refH;
    };
    // A landscape window is expected to give the same portrait pair as its upright twin: 2400x1080
    // and 1080x2400 both give 720x1600. The pair keeps the window's proportions, so 1536x2048
    // (0.75) gives 960x1280.
    for (Case c :
         {Case{1080, 2400, 720, 1600}, Case{2400, 1080, 720, 1600}, Case{1536, 2048, 960, 1280},
          Case{720, 1280, 720, 1280}, Case{1280, 720, 720, 1280}}) {
        headless_->GetScreen().SetSize(c.w, c.h);
        ShareData fresh;  // the sizes are computed once per board
        EXPECT_EQ(fresh.GetReferenceScreenWidth(), c.refW) << c.w << "x" << c.h;
        EXPECT_EQ(fresh.GetReferenceScreenHeight(), c.refH) << c.w << "x" << c.h;
    }
    board_->SetGameTableSize(1, 10, 20, 30, 40);
    // The last two arguments come off the width, 720 - 30 - 40 = 650, and the two before them off
    // the height, 1280 - 10 - 20 = 1250. Passing true to the getters swaps the two results.
    EXPECT_EQ(board_->gameTableWidth, 720 - 30 - 40);
    EXPECT_EQ(board_->gameTableHeight, 1280 - 10 - 20);
    EXPECT_EQ(board_->GetGameTableWidth(true), board_->gameTableHeight);
    EXPECT_EQ(board_->GetGameTableHeight(true), board_->gameTableWidth);
}

TEST_F(KlondikeLive, StacksArePlacedAndOrdered) {
    const engine::Vec3 stock = S(14)->node()->localPosition();
    EXPECT_EQ(stock, engine::Vec3(306, 445, 1));
    EXPECT_EQ(S(0)->node()->localPosition(), engine::Vec3(-306, 300, 1));
    EXPECT_EQ(S(0)->GetStackType(), StackType::Tableau);
    EXPECT_EQ(S(14)->GetStackType(), StackType::Main);
    EXPECT_EQ(Card::width, 102);
    EXPECT_EQ(Card::height, 130);
    EXPECT_EQ(S(3)->node()->RectSize(), engine::Vec2(102, 130));
    // Slot 11 is drawn above 12, which is drawn above 13.
    auto order = [&](int s) { return S(s)->node()->GetSiblingIndex(); };
    EXPECT_GT(order(11), order(12));
    EXPECT_GT(order(12), order(13));
    // Left-handed landscape on a 1280x720 window.
    KXPlayerPrefs::SetBool(PrefsKey::Setting_LeftHand_1, true);
    headless_->GetScreen().SetSize(1280, 720);
    // The reference size is computed once per board, so the stored pair is cleared after the
    // window changes and before the table size is set again.
    board_->referenceScreenWidth = board_->referenceScreenHeight = 0;
    board_->SetGameTableSize(1, 0, 0, 0, 0);
    tablesetup::SetupLayout(*game_, true, false);
    // Left-handed play puts the stock at the left edge and foundation 10 at the right, at the
    // mirrored x of 549. The waste slots must still overlap in the same order as in portrait.
    EXPECT_EQ(S(14)->node()->localPosition(), engine::Vec3(-549, -72, 1));
    EXPECT_EQ(S(11)->node()->localPosition(), engine::Vec3(-485, 83, 1));
    EXPECT_EQ(S(10)->node()->localPosition(), engine::Vec3(549, -161, 1));
    EXPECT_GT(order(11), order(12));
    EXPECT_GT(order(12), order(13));
    EXPECT_FLOAT_EQ(Stack::defaultFaceDownSpacing, 10);
}

TEST_F(KlondikeLive, SharedMovePostsOnceWhenTheLastCardLands) {
    int posts = 0;
    EventManager::Create()->AddListener(MsgType::Game_Card_Move, [&](const Message&) { ++posts; });
    ClearTable();
    Place(0, {Id("KS"), Id("QH")});
    Place(1, {});
    // The cards are passed bottom first, and they land in that order: the king at index 0, the
    // queen at index 1. Two cards travel, yet only one message is expected.
    board_->MoveToStack(std::vector<Card*>{C(Id("KS")), C(Id("QH"))}, S(1), true, 0.3f);
    EXPECT_EQ(Ids(1), (std::vector<int>{Id("KS"), Id("QH")}));  // the data moves at once
    EXPECT_TRUE(game_->IsMovingCard());
    EXPECT_EQ(posts, 0);
    Settle();
    EXPECT_EQ(posts, 1);
    EXPECT_FALSE(game_->IsMovingCard());
    // The queen is the second card of the column, so she hangs exactly one spacing below its
    // origin.
    EXPECT_FLOAT_EQ(C(Id("QH"))->node()->localPosition().y, -S(1)->spacing);
    // Housekeeping moves post nothing; a card already on its destination does not move.
    board_->MoveToStack(C(Id("QH")), S(2), ShareData::OPTION_NO_RECORD, true, 0.3f);
    board_->MoveToStack(C(Id("KS")), S(1), true, 0.3f);
    Settle();
    // The count rises from 1 to 2 although two calls were made: the OPTION_NO_RECORD move adds
    // nothing, while the call for the king already on stack 1 still posts its message.
    EXPECT_EQ(posts, 2);  // the second call had nothing to move and completed at once
    EXPECT_EQ(Ids(1), (std::vector<int>{Id("KS")}));
    EXPECT_EQ(Ids(2), (std::vector<int>{Id("QH")}));
    // While the rules play by themselves a completed move is not announced.
    game_->SetAutoPlay(true);
    board_->MoveToStack(C(Id("QH")), S(1), true, 0.3f);
    Settle();
    EXPECT_EQ(posts, 2);
}

TEST_F(KlondikeLive, DealRoutineTimingAndTriangle) {
    std::vector<int> order(52);
    for (int i = 0; i < 52; ++i) order[i] = i;
    StackOnStock(order);
    int dealt = 0;
    EventManager::Create()->AddListener(MsgType::Game_Deal_Complete,
                                        [&](const Message&) { ++dealt; });
    game_->DealNewGame();
    EXPECT_TRUE(game_->IsAutoPlay());
    // 28 cards 0.01 s apart, then 0.1 s, the flips, then 0.3 s.
    headless_.RunFor(0.2);
    // Dealing 28 cards 0.01 s apart takes 0.28 s, so after 0.2 s the routine must still hold auto
    // play and must not have announced the end.
    EXPECT_TRUE(game_->IsAutoPlay());
    EXPECT_EQ(dealt, 0);
    Settle(2.0);
    // This is longer than the closing 0.3 s wait, so the routine can finish even if settling ends
    // before that wait does.
    headless_.RunFor(0.6);
    EXPECT_FALSE(game_->IsAutoPlay());
    EXPECT_EQ(dealt, 1);
    EXPECT_EQ(Snapshot(), Position::Deal(order)) << Snapshot().ToString();
}

TEST_F(KlondikeLive, RandomPlayMatchesThePureRules) {
    // The fixed seed makes a failure repeatable with the same standard library; shuffle and the
    // distributions may give other sequences with another one.
    std::mt19937 rng(20261222);
    for (int game = 0; game < 6; ++game) {
        const bool drawThree = game % 2 == 1;
        // The draw mode is stored before the deal. Games 1, 3 and 5 draw three cards, the others
        // one, and the pure functions get the same mode through drawThree.
        KXPlayerPrefs::SetInt(PrefsKey::GameData_Difficulty, drawThree ? 3 : 1);
        std::vector<int> order(52);
        for (int i = 0; i < 52; ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), rng);
        StackOnStock(order);
        game_->DealCards();
        Settle(3.0);
        headless_.RunFor(0.5);
        Position pure = Position::Deal(order);
        ASSERT_EQ(Snapshot(), pure);
        std::vector<CardAndStack> moves;
        for (int step = 0; step < 120; ++step) {
            SCOPED_TRACE(::testing::Message() << "game " << game << " step " << step);
            // The hint and the auto-complete answer are compared before the step changes anything,
            // while both sides are known to hold the same position.
            ASSERT_EQ(game_->HintTest(), klondike::HintTest(pure));
            ASSERT_EQ(game_->AutoCompleteStartTest(),
                      klondike::AutoCompleteStartTest(pure, drawThree));
            klondike::LegalMoves(pure, moves);
            // The stock is tapped when no move is legal, and otherwise in about one step out of
            // four, so that the waste keeps changing during play.
            const bool tap = moves.empty() || std::uniform_int_distribution<int>(0, 3)(rng) == 0;
            bool fromWaste = false;
            if (tap) {
                const int expect = klondike::ApplyStockTap(pure, drawThree);
                moving_->Reset();
                EXPECT_EQ(game_->MainStackTouch(), expect);
            } else {
                const CardAndStack m =
                    moves[std::uniform_int_distribution<size_t>(0, moves.size() - 1)(rng)];
                // The source stack must be looked up before ApplyMove; afterwards Find would
                // report the destination and the extra refill would be missed.
                fromWaste = klondike::IsWaste(pure.Find(m.cardId).first);
                klondike::ApplyMove(pure, m.cardId, m.stackId);
                moving_->Reset();
                moving_->Add(C(m.cardId));
                moving_->MoveToDestination(S(m.stackId), true);
            }
            Settle();
            // A card taken off the waste asks for a refill one frame later; the answer to the
            // completed move asks again.
            if (fromWaste) klondike::ApplyWasteRefill(pure);
            // This refill runs after a stock tap as well, matching the TestAfterMove call that
            // follows both branches.
            klondike::ApplyWasteRefill(pure);
            game_->TestAfterMove();
            Settle();
            // A fatal check stops at the first step where the two sides differ. Going on would
            // apply moves that are legal only on the pure position.
            ASSERT_EQ(Snapshot(), pure) << "live:\n"
                                        << Snapshot().ToString() << "pure:\n"
                                        << pure.ToString();
        }
    }
}
