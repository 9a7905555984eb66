#pragma once
// The table controller: builds the card table, lays it out for the orientation, turns the
// player's pointer events into moves (a tap on the stock, a tap that sends a card to its best
// place, a drag dropped on the stack it overlaps), runs the automatic hint countdown and the game
// clock, shows the hint frames and starts the two power-ups.
//
// The game-play services (score, game logic, undo list) live in the layer above; the controller
// reaches them through ITablePlay, which that layer implements and hands in before Init. The
// controller owns the board of its table and hands it to every part it builds.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/input.h"
#include "engine/node.h"
#include "table/card_and_stack.h"
#include "table/table_services.h"

class Card;
class Stack;
class CardGame;
class Klondike;
class MovingCards;
class Hint;
class HintAuto;
class HintCards;
class MagicMove;
class ShuffleCards;
class AutoComplete;
class ShareData;

// What the table needs from the game-play layer.
class ITablePlay {
public:
    virtual ~ITablePlay() = default;
    // Creates the score, the game logic and the undo list and installs them on the board.
    virtual void CreateServices() = 0;
    virtual void AddStep() = 0;
    virtual void AddTime(int seconds) = 0;
    virtual GameState GetGameState() const = 0;
    virtual bool IsWin() const = 0;
    virtual void TestIfWon() = 0;
    // Forgets the undo history (nothing before a magic move can be undone).
    virtual void ResetRecords() = 0;
    // Restores the stored game when one was in progress.
    virtual void LoadLatelyGame() = 0;
    // The orchestrator's wiggle of the gathered shuffle cards.
    virtual void PlayShuffleAnim(const std::vector<Card*>& cards, std::function<void()> done) = 0;
    // Analytics player steps (auto-complete reports 10 to 13).
    virtual void PlayerStep(int step) = 0;
    // A requested hint found nothing to show: no card can move and the stock cannot help.
    virtual void NothingToHint() {}
};

class GameController : public engine::Component,
                       public engine::IPointerDownHandler,
                       public engine::IPointerUpHandler,
                       public engine::IBeginDragHandler,
                       public engine::IDragHandler,
                       public engine::IEndDragHandler {
public:
    static constexpr const char* kTableTag = "GameCardTable";
    static constexpr const char* kMoveParentTag = "GameMoveCardParent";
    static constexpr const char* kHintParentTag = "GameHintCardParent";
    static constexpr const char* kShuffleParentTag = "GameShuffleCardParent";
    static constexpr float kMagicMoveSeconds = 0.3f;

    // The controller of the table on `board`, which it keeps for its life.
    explicit GameController(std::unique_ptr<ShareData> board);
    ~GameController() override;

    ShareData& Board() const { return *board_; }

    // Finds the four tagged containers among this node's descendants.
    void Awake() override;
    void Update(float dt) override;

    // ---- set-up and layout
    void Init(bool isLandscape);
    void SetupGame();
    void SetupLayout(bool isLandscape, bool loadCards);
    void ChangePortraitLayout() { SetupLayout(false, false); }
    void ChangeLandscapeLayout() { SetupLayout(true, false); }
    void CheckLoadGame();
    void AddListener() {}

    // ---- pointer events
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;

    // ---- moves
    // The keyboard's counterparts of the pointer's moves, through the same paths: a tap on the
    // stock (true when it drew or recycled), and the run from `card` up released over
    // `destination` as a drag would be (true when it moved; false, and nothing happens, when the
    // run may not leave or land there or the table is busy).
    bool TapMainStack();
    bool DropRun(Card* card, Stack* destination);
    Card* OnTapCard(const engine::PointerEventData& e) const;
    Card* GetTapCardOnStack(Card* card) const;
    Stack* OnTapStack(const engine::PointerEventData& e) const;
    Stack* GetIntersectingStack(Card* card) const;
    bool DoubleTapCalculation();
    void Shake(Card* card);
    void ResetTappedCard();

    // ---- hints
    void Hint();
    // The requested hint found nothing; the play layer tells the player.
    void NothingToHint();
    void StartAutoHint();
    void StopAutoHint();
    void StopUserHint();
    void StopAllHint() {
        StopAutoHint();
        StopUserHint();
    }
    void HintMove(const std::vector<Card*>& cards, Stack* destination,
                  std::function<void()> callback);
    void HintMainStack(Stack* destination, std::function<void()> callback);
    void HintAutoCards(const std::vector<Card*>& cards);
    void HintAutoStack(Stack* stack);

    // ---- clock and queries
    void StartTimer() { startTimer = true; }
    void StopTimer() { startTimer = false; }
    bool IsTimerRunning() const { return startTimer; }
    GameState GetGameState() const;
    bool IsWin() const;
    bool IsAutoPlay() const;
    bool IsUpdateGamePlay() const;
    int GetGameDifficulty() const;
    bool IsCardMoving() const;
    int GetMainCardsCount() const;
    int GetFlipDownCardCount() const;

    // ---- power-ups
    bool StartMagicMove();
    std::optional<CardAndStack> FindMagicMove() const;
    void ShuffleCards(std::function<void()> completeCallback);

    // ---- parts
    Klondike* Game() const { return game_.get(); }
    ::Hint* UserHintService() const { return hint_.get(); }
    HintAuto* AutoHintService() const { return hintAuto_.get(); }
    AutoComplete* GetAutoComplete() const { return autoComplete_.get(); }
    ::MagicMove* Wand() const { return magicMove; }

    ITablePlay* play = nullptr;
    engine::Node* cardTable = nullptr;
    engine::Node* cardsParent = nullptr;
    engine::Node* hintsParent = nullptr;
    engine::Node* shuffleParent = nullptr;
    CardGame* currentGame = nullptr;
    std::optional<CardAndStack> onTapped;
    MovingCards* movingCards = nullptr;
    HintCards* autoHint = nullptr;
    HintCards* userHint = nullptr;
    float timer = 1.0f;
    bool startTimer = false;
    ::MagicMove* magicMove = nullptr;
    ::ShuffleCards* shuffleCards = nullptr;

private:
    void PointerPressed(const engine::PointerEventData& e);
    void PointerReleased(const engine::PointerEventData& e);
    bool IsDragging() const;
    Card* TappedCard() const;

    // Before the parts: they refer to it, so it is destroyed after them.
    std::unique_ptr<ShareData> board_;
    std::unique_ptr<Klondike> game_;
    std::unique_ptr<MovingCards> moving_;
    std::unique_ptr<::ShuffleCards> shuffle_;
    std::unique_ptr<AutoComplete> autoComplete_;
    std::unique_ptr<::Hint> hint_;
    std::unique_ptr<HintAuto> hintAuto_;
};
