#pragma once
// The Klondike rules on the live table: the 15 stacks and 52 cards, their layouts, the animated
// deal, the stock with its three-slot waste fan, and the rule hooks (answered by the pure rules of
// klondike_rules.h over the live stacks).

#include "engine/routine.h"
#include "table/card_game.h"
#include "table/klondike_layout.h"

class Klondike : public CardGame {
public:
    // Deal timings.
    static constexpr float kDealMoveSeconds = 0.2f;
    static constexpr float kDealInterval = 0.01f;
    static constexpr float kDealFlipDelay = 0.1f;
    static constexpr float kDealFlipSeconds = 0.3f;

    // Stock tap results.
    static constexpr int kNothing = 0;
    static constexpr int kDrawn = 1;
    static constexpr int kRecycled = 2;

    explicit Klondike(ShareData& board);

    void InitCardAndStack(engine::Node* parent) override;
    void DealCards() override;
    void SetStacks(bool isLandscape) override;
    bool WindowChangedSinceLayout(bool isLandscape) const override;
    // The part of the table the window shows and the interface over it, in the table's own
    // coordinates; the whole table with nothing over it when there is no window to ask.
    layout::TableRoom Room(bool isLandscape) const;
    void LoadCards() override {}
    Stack* DoubleTapTest(Card* card) override;
    bool CardTest(const Stack* stack, const Card* card) override;
    int OnMainStackTouch() override;
    bool WinTest() override;
    std::optional<CardAndStack> HintTest(std::vector<CardAndStack>& visited) override;
    using CardGame::HintTest;
    bool AddCardToMovementGameTest(Card* card) override;
    int AddPointsToScore(const std::vector<Card*>& cards, const std::vector<int>& originIDs,
                         const std::vector<int>& destinationIDs, bool isUndoMovement) override;
    int UndoCostScore() override { return klondike::kUndoCost; }
    void TestAfterMove() override;
    void CheckEmptyDiscardStack() override;
    bool AutoCompleteStartTest() override;
    std::optional<CardAndStack> AutoCompletePhaseTwo() override;

    engine::Routine DealCardsAction();
    void DoCheckEmptyDiscardStack(Stack* discard1, Stack* discard2, Stack* discard3);

    bool IsDrawThree() const;
    // The table node the stacks and cards were created under.
    engine::Node* TableNode() const { return tableNode_; }
    // The layout applied by the last SetStacks.
    const KlondikeLayout& Layout() const { return layout_; }

private:
    Stack* S(int id) const { return board_.stacks[id]; }
    // What the pure rules ask about the table's state beyond the cards.
    klondike::TestContext Context() const;

    engine::Node* tableNode_ = nullptr;
    KlondikeLayout layout_;
    // The size of the room the last SetStacks laid the stacks out in.
    std::pair<int, int> laidOutRoom_{0, 0};
};
