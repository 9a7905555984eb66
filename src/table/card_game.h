#pragma once
// The rules framework of a patience game: how stacks are numbered and classified, the generic
// placement tests, card sizing and column spacing, and the hooks a concrete game fills in.
//
// Configuration mistakes (a missing main, tableau or discard stack, a suit value outside 1..4)
// throw CardGameConfigError; a correctly configured game never raises them.

#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/node.h"
#include "table/card_and_stack.h"
#include "table/klondike_rules.h"
#include "table/share_data.h"
#include "table/stack.h"

class Card;

class CardGameConfigError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A live board as a BoardView for the pure rules.
struct LiveBoard {
    const ShareData& board;
    int Size(int s) const;
    int Id(int s, int i) const;
    bool Up(int s, int i) const;
};

class CardGame {
public:
    using PlayMode = rules::PlayMode;
    using PlayMode2 = rules::PlayMode2;
    using PlayMode3 = rules::PlayMode3;

    // The rules of the game on `board`; they size its card and stack arrays.
    explicit CardGame(ShareData& board) : board_(board) {}
    virtual ~CardGame() = default;
    CardGame(const CardGame&) = delete;
    CardGame& operator=(const CardGame&) = delete;

    ShareData& Board() const { return board_; }

    // ---- configuration
    void SetNumberOfDecks(int number);
    void SetNumberOfStacks(int number);
    void SetTableauStackIDs(const std::vector<int>& ids);
    void SetFoundationStackIDs(const std::vector<int>& ids);
    void SetDiscardStackIDs(const std::vector<int>& ids);
    void SetMainStackIDs(const std::vector<int>& ids);
    void SetDirections(const std::vector<int>& codes);
    void SetCardFamilies(int p1, int p2, int p3, int p4);
    void SetMixingCardsPlayMode(PlayMode mode) { mixCardsPlayMode = mode; }
    void SetLastTableauID(int id) { lastTableauID = id; }

    bool FoundationStacksContain(int id) const;
    bool DiscardStacksContain(int id) const;
    bool MainStacksContain(int id) const;

    // ---- queries
    Stack* GetMainStack() const;
    const std::vector<int>& GetMainStackIDs() const { return mainStackIDs; }
    const std::vector<int>& GetFoundationStackIDs() const { return foundationStackIDs; }
    int GetLastTableauId() const;
    Stack* GetLastTableauStack() const;
    Stack* GetDiscardStack() const;
    Stack* GetDealStack() const;
    int GetLastFoundationID() const { return lastFoundationID; }
    bool HasMainStacks() const { return hasMainStacks; }
    bool HasFoundationStacks() const { return hasFoundationStacks; }
    bool HasDiscardStacks() const { return hasDiscardStacks; }
    void SetAutoPlay(bool b) { isAutoPlay = b; }
    bool IsAutoPlay() const { return isAutoPlay; }
    bool IsUpdateGamePlay() const { return isAutoPlay; }
    void SetMovingCard(bool b) { isMovingCard = b; }
    bool IsMovingCard() const { return isMovingCard; }
    const std::optional<std::vector<Stack::SpacingDirection>>& Directions() const {
        return directions;
    }

    // ---- layout
    virtual void SetUpCardWidth(bool isLandscape, int portraitValue, int landscapeValue);
    // Gives every card and slot the size of a card `width` wide.
    void ApplyCardWidth(int width);
    int SetUpHorizontalSpacing(bool isLandscape, int numberOfCards, int divider) const;
    void ApplyDirectionBorders(bool isLandscape);

    // ---- rule services
    bool CanCardBePlaced(const Stack* stack, const Card* card, PlayMode mode, PlayMode3 direction,
                         bool wrap = false) const;
    bool TestCardsUpToTop(const Stack* stack, int index, PlayMode mode) const;
    bool SameCardOnOtherStack(const Card* card, const Stack* otherStack, PlayMode2 mode2) const;
    bool AddCardToMovementTest(Card* card) { return AddCardToMovementGameTest(card); }
    std::optional<CardAndStack> DoubleTap(Card* card);
    std::optional<CardAndStack> DoubleTap(Stack* stack);
    // Is the screen point inside the rectangle of a main stack?
    bool TestIfMainStackTouched(float x, float y) const;
    int MainStackTouch() { return OnMainStackTouch(); }
    std::optional<CardAndStack> HintTest();
    std::optional<CardAndStack> FindBestSequenceToMoveToEmptyStack(PlayMode playMode);
    bool MovementDoneRecently(const Card* card, const Stack* destination) const;
    void DealNewGame();

    // ---- hooks
    virtual void InitCardAndStack(engine::Node* parent) = 0;
    virtual void DealCards() = 0;
    virtual void SetStacks(bool isLandscape) = 0;
    // True when the window now shows another part of the table than the last SetStacks laid
    // the stacks out for (it was resized since).
    virtual bool WindowChangedSinceLayout(bool isLandscape) const {
        (void)isLandscape;
        return false;
    }
    virtual void LoadCards() = 0;
    virtual Stack* DoubleTapTest(Card* card) = 0;
    virtual bool CardTest(const Stack* stack, const Card* card) = 0;
    virtual int OnMainStackTouch() = 0;
    virtual bool WinTest() = 0;
    virtual std::optional<CardAndStack> HintTest(std::vector<CardAndStack>& visited) = 0;
    virtual bool AddCardToMovementGameTest(Card* card) = 0;
    virtual int AddPointsToScore(const std::vector<Card*>& cards, const std::vector<int>& originIDs,
                                 const std::vector<int>& destinationIDs, bool isUndoMovement) = 0;
    virtual void Load() {}
    virtual void Save() {}
    virtual void TestAfterMove() {}
    virtual void AfterUndo() {}
    virtual void OnGameEnd() {}
    virtual int UndoCostScore() { return 0; }
    virtual bool AutoCompleteStartTest() { return false; }
    virtual std::optional<CardAndStack> AutoCompletePhaseTwo() { return std::nullopt; }
    virtual void CheckEmptyDiscardStack() {}

    // How many undo records MovementDoneRecently looks back at.
    static constexpr int kRecentMoves = 5;

protected:
    ShareData& board_;
    std::array<int, 4> cardDrawablesOrder{1, 2, 3, 4};
    std::vector<int> mainStackIDs{-1};
    std::vector<int> foundationStackIDs{-1};
    std::vector<int> discardStackIDs{-1};
    int lastTableauID = -1;
    int lastFoundationID = -1;
    int dealFromID = -1;
    int firstMainStackID = -1;
    int firstDiscardStackID = -1;
    bool hasMainStacks = false;
    bool hasFoundationStacks = false;
    bool hasDiscardStacks = false;
    std::optional<std::vector<Stack::SpacingDirection>> directions;
    PlayMode mixCardsPlayMode = rules::DOESNT_MATTER;
    bool isAutoPlay = false;
    bool isMovingCard = false;
};
