/*
 * Turns pointer presses, drags and releases into card moves on one table, and also runs its hints,
 * one-second game clock and two power-ups. Setup builds the rules, the move group, the shuffler
 * and the hint services around one shared board, then lays out the stacks and asks the play layer
 * for a stored game. A press records a tapped card and fills the move group; the release then
 * drops that group on an overlapped stack, sends it to the place the rules pick, or shakes it. The
 * auto-play flag and the tapped card act as locks: while either is set, new presses start no move.
 */
#include "table/game_controller.h"

#include "engine/engine.h"
#include "foundation/event_manager.h"
#include "foundation/kx_log.h"
#include "foundation/msg_type.h"
#include "table/auto_complete.h"
#include "table/card.h"
#include "table/card_game.h"
#include "table/hint.h"
#include "table/hint_cards.h"
#include "table/klondike.h"
#include "table/magic_move.h"
#include "table/moving_cards.h"
#include "table/share_data.h"
#include "table/shuffle_cards.h"
#include "table/stack.h"
#include "table/table_setup.h"

namespace {

// Depth-first search that tests the root before its children, so the first match in tree order
// wins when a tag occurs twice. Returns null for a null root or when no node carries the tag.
engine::Node* FindTagged(engine::Node* root, std::string_view tag) {
    if (!root) return nullptr;
    if (root->tag == tag) return root;
    for (const auto& child : root->children())
        if (engine::Node* n = FindTagged(child.get(), tag)) return n;
    return nullptr;
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: x ranges 0 to
// 10 and 10 to 20 fail because 10 < 10 is false.
bool Overlaps(const engine::Rect& a, const engine::Rect& b) {
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

}  // namespace

GameController::GameController(std::unique_ptr<ShareData> board) : board_(std::move(board)) {}

// Defaulted here, not in the header, because the unique_ptr members need the complete types of the
// parts, which the header only forward-declares.
GameController::~GameController() = default;

// Fills only the containers that are still null, so one assigned beforehand is kept and the
// repeated call from Init changes nothing already found.
void GameController::Awake() {
    if (!cardTable) cardTable = FindTagged(node(), kTableTag);
    if (!cardsParent) cardsParent = FindTagged(node(), kMoveParentTag);
    if (!hintsParent) hintsParent = FindTagged(node(), kHintParentTag);
    if (!shuffleParent) shuffleParent = FindTagged(node(), kShuffleParentTag);
}

// ---- set-up and layout

void GameController::Init(bool isLandscape) {
    // The order matters: SetupGame hands these containers to the parts it builds, SetupLayout
    // dereferences the game SetupGame creates, and a stored game is restored only onto a table
    // that is already laid out.
    Awake();
    SetupGame();
    SetupLayout(isLandscape, true);
    CheckLoadGame();
}

void GameController::SetupGame() {
    ShareData& board = *board_;
    game_ = std::make_unique<Klondike>(board);
    currentGame = game_.get();
    moving_ = std::make_unique<MovingCards>(board, cardsParent);
    movingCards = moving_.get();
    shuffle_ = std::make_unique<::ShuffleCards>(board, shuffleParent);
    shuffleCards = shuffle_.get();
    // The shuffler must get its done callback in either case, so without a play layer it is called
    // at once instead of after the animation.
    shuffle_->playShuffleAnim = [this](const std::vector<Card*>& cards,
                                       std::function<void()> done) {
        if (play) play->PlayShuffleAnim(cards, std::move(done));
        else if (done) done();
    };

    // The board carries pointers to the parts so that code holding only the board can reach them.
    // The controller keeps ownership through its unique_ptr members.
    board.currentGame = currentGame;
    board.movingCards = movingCards;
    autoComplete_ = std::make_unique<AutoComplete>(board, play, node());
    board.autoComplete = autoComplete_.get();
    if (play) play->CreateServices();
    hint_ = std::make_unique<::Hint>(board, this);
    hintAuto_ = std::make_unique<HintAuto>(board, this);
    board.hint = hint_.get();
    board.hintAuto = hintAuto_.get();

    // Runs last, when the game, the move group, the play services and the hints are already
    // installed on the board.
    currentGame->InitCardAndStack(cardTable);
}

void GameController::SetupLayout(bool isLandscape, bool loadCards) {
    // Both kinds of hint end before the stacks are laid out again, on an orientation change as
    // well as at the start.
    StopAutoHint();
    StopUserHint();
    tablesetup::SetupLayout(*currentGame, isLandscape, loadCards);
}

void GameController::CheckLoadGame() {
    if (play) play->LoadLatelyGame();
}

void GameController::Update(float dt) {
    engine::Engine& eng = engine::Current();
    // The hint countdown comes before the clock's early return, so it goes on while the game clock
    // is stopped.
    if (hintAuto_) {
        hintAuto_->Update(dt);
        // Nothing else may move meanwhile: the frame loop must wake when the countdown ends.
        if (hintAuto_->isRunning) eng.RequestFrameIn(hintAuto_->timer);
    }
    if (!startTimer) return;
    timer -= dt;
    // A loop, not a single test, so a long frame loses no seconds. With timer at 0.25 and dt 2.5
    // the timer falls to -2.25, three seconds are added, and 0.75 is left until the next one.
    while (timer <= 0) {
        if (play) play->AddTime(1);
        timer += 1.0f;
    }
    eng.RequestFrameIn(timer);  // the clock's next second
}

// ---- pointer events

bool GameController::IsDragging() const { return movingCards && movingCards->MoveStarted(); }

// Null both when nothing is tapped and when the stored entry yields no card on this board.
Card* GameController::TappedCard() const { return onTapped ? onTapped->GetCard(*board_) : nullptr; }

void GameController::OnPointerDown(engine::PointerEventData& e) { PointerPressed(e); }

void GameController::OnPointerUp(engine::PointerEventData& e) { PointerReleased(e); }

void GameController::OnBeginDrag(engine::PointerEventData&) {
    // A drag carries the group built by the press; a drag that picked nothing up moves nothing.
    if (!IsDragging() && movingCards && movingCards->HasCards()) movingCards->SetMoveStarted(true);
}

void GameController::OnDrag(engine::PointerEventData& e) {
    if (IsDragging()) movingCards->Move(e.delta);
}

void GameController::OnEndDrag(engine::PointerEventData&) {
    // Clears the flag PointerReleased reads to tell a drop from a tap, so the release has to be
    // handled before the end of the drag.
    if (movingCards) movingCards->SetMoveStarted(false);
}

void GameController::PointerPressed(const engine::PointerEventData& e) {
    // Hints stop on every press, even one that the busy test below then ignores.
    StopAutoHint();
    StopUserHint();
    if (!currentGame || IsUpdateGamePlay() || IsDragging() || onTapped) return;

    // The stock is tested by screen rectangle before any card is looked up, and it acts on the
    // press. No card is recorded, so the matching release finds none and counts no second step.
    if (currentGame->HasMainStacks() &&
        currentGame->TestIfMainStackTouched(e.position.x, e.position.y)) {
        TapMainStack();
        return;
    }

    Card* card = OnTapCard(e);
    if (!card) return;
    if (!currentGame->AddCardToMovementTest(card)) return;
    // Recorded before the stack is checked for moving cards; if it has some, the reset at the end
    // of the method drops the entry again, and the release does nothing.
    onTapped = CardAndStack(card, card->stack);
    if (card->stack && !card->stack->IsStackCardMoving()) {
        movingCards->Reset();
        const engine::Vec3 centre = card->GetScreenPosition();
        movingCards->Add(card, {centre.x, centre.y});
        return;
    }
    ResetTappedCard();
}

void GameController::PointerReleased(const engine::PointerEventData&) {
    // Each release restarts the automatic hint countdown that the press stopped, whether or not a
    // move follows.
    StartAutoHint();
    if (!currentGame) return;
    if (IsDragging()) {
        // Only the first card of the dragged group is tested, for overlap and for the rules; the
        // rest of the group follows it.
        Stack* target = GetIntersectingStack(movingCards->First());
        if (!target) {
            movingCards->ReturnToOldPosition();
            ResetTappedCard();
            return;
        }
        movingCards->MoveToDestination(target, true);
    } else {
        Card* card = TappedCard();
        if (!card) {
            ResetTappedCard();
            return;
        }
        // This call makes the move as well as looking for it, so true means the cards are already
        // on their way. On false nothing was moved and the card shakes.
        if (!DoubleTapCalculation()) {
            Shake(card);
            ResetTappedCard();
            return;
        }
    }
    // Reached only after a successful drop or tap, so refused moves cost no step.
    board_->PlaySound(SoundRes::place_card);
    if (play) play->AddStep();
    ResetTappedCard();
}

// ---- moves

bool GameController::TapMainStack() {
    // Repeats the busy tests of PointerPressed because the keyboard path calls this method
    // directly.
    if (!currentGame || IsUpdateGamePlay() || IsDragging() || onTapped) return false;
    bool moved = false;
    if (currentGame->MainStackTouch() != Klondike::kNothing) {
        // The step is counted before the move is announced: the bus delivers at once, and
        // what hears it (the saved game) must see the draw and its step together.
        if (play) play->AddStep();
        if (EventManager* bus = EventManager::Instance()) bus->PostMessage(MsgType::Game_Card_Move);
        board_->PlaySound(SoundRes::place_card);
        moved = true;
    }
    ResetTappedCard();
    return moved;
}

bool GameController::DropRun(Card* card, Stack* destination) {
    if (!currentGame || !card || !card->isUp || !card->IsIdel() || !card->stack || !destination ||
        destination == card->stack || IsUpdateGamePlay() || IsDragging() || onTapped ||
        card->stack->IsStackCardMoving())
        return false;
    // The run must be allowed to leave its stack and its first card must be accepted by the
    // destination. Both are settled before hints are stopped or the move group is touched.
    if (!currentGame->AddCardToMovementTest(card) || !card->Test(destination)) return false;
    StopAutoHint();
    StopUserHint();
    movingCards->Reset();
    movingCards->Add(card);
    movingCards->MoveToDestination(destination, true);
    board_->PlaySound(SoundRes::place_card);
    if (play) play->AddStep();
    ResetTappedCard();
    StartAutoHint();
    return true;
}

Card* GameController::OnTapCard(const engine::PointerEventData& e) const {
    // Prefers the node now under the pointer and falls back to the pressed one. The card is then
    // sought among the node's parents, so a hit on a child of a card still counts.
    engine::Node* hit = e.pointerCurrentRaycast ? e.pointerCurrentRaycast : e.pointerPress;
    Card* card = hit ? hit->GetComponentInParent<Card>() : nullptr;
    if (!card) return nullptr;
    // A hit on a face-down card is redirected to the first face-up card of the same stack, so
    // touching the hidden part of a column picks up its whole face-up run.
    if (!card->isUp) card = GetTapCardOnStack(card);
    if (!card || !card->IsIdel()) return nullptr;
    return card;
}

Card* GameController::GetTapCardOnStack(Card* card) const {
    if (!card) return nullptr;
    if (card->isUp) return card;
    return card->stack ? card->stack->GetFirstUpCard() : nullptr;
}

Stack* GameController::OnTapStack(const engine::PointerEventData& e) const {
    engine::Node* hit = e.pointerCurrentRaycast ? e.pointerCurrentRaycast : e.pointerPress;
    if (!hit) return nullptr;
    if (Card* c = hit->GetComponentInParent<Card>()) return c->stack;
    return hit->GetComponentInParent<Stack>();
}

Stack* GameController::GetIntersectingStack(Card* card) const {
    if (!card || !currentGame) return nullptr;
    const engine::Rect r = card->node()->WorldRect();
    const int last = currentGame->GetLastFoundationID();
    // Stacks are tried in id order up to the last foundation, and the first that fits wins, not
    // the one with the largest overlap: if 3 and 4 both overlap and accept the card, it goes to 3.
    for (int id = 0; id <= last && id < static_cast<int>(board_->stacks.size()); ++id) {
        Stack* s = board_->stacks[id];
        if (!s || s == card->stack) continue;
        // An empty stack is hit by its own slot, any other by its top card alone, so overlapping
        // the upper part of a long column is not enough.
        const engine::Rect target =
            s->IsEmpty() ? s->node()->WorldRect() : s->GetTopCard()->node()->WorldRect();
        if (Overlaps(r, target) && card->Test(s)) return s;
    }
    return nullptr;
}

bool GameController::DoubleTapCalculation() {
    Card* card = TappedCard();
    if (!card || !card->stack || !currentGame) return false;
    // Ids above the last tableau are the other stacks, whose cards must pass the movement test
    // again. A tableau card needs only a game that has foundations.
    if (card->stack->id > currentGame->GetLastTableauId()) {
        if (!currentGame->AddCardToMovementTest(card)) return false;
    } else if (!currentGame->HasFoundationStacks()) {
        return false;
    }
    std::optional<CardAndStack> dest = currentGame->DoubleTap(card);
    Stack* destination = dest ? dest->GetStack(*board_) : nullptr;
    if (!destination) return false;
    movingCards->Reset();
    movingCards->Add(card);
    movingCards->MoveToDestination(destination, true);
    return true;
}

void GameController::Shake(Card* card) {
    if (!card) return;
    board_->PlaySound(SoundRes::card_error);
    for (Card* c : CardsFrom(card)) c->Shake();
}

void GameController::ResetTappedCard() {
    // The tap and the move group are cleared together. Until this runs, the recorded tap blocks
    // further presses, stock taps and keyboard drops.
    onTapped.reset();
    if (movingCards) movingCards->Reset();
}

// ---- hints

void GameController::Hint() {
    const GameState state = GetGameState();
    // With no play layer the state reads as UnStart, so a requested hint then does nothing.
    if (state != GameState::Started && state != GameState::Playing) return;
    if (IsWin() || hint_->IsRunning() || IsUpdateGamePlay()) return;
    StopAutoHint();
    hint_->Start();
}

void GameController::NothingToHint() {
    if (play) play->NothingToHint();
}

void GameController::StartAutoHint() {
    if (hintAuto_ && board_->IsAutoHint()) hintAuto_->Start();
}

void GameController::StopAutoHint() {
    // The pointer is dropped here too, because HintAutoCards and HintAutoStack refuse to show a
    // frame while it is set.
    if (autoHint) {
        autoHint->Hide();
        autoHint = nullptr;
    }
    if (hintAuto_) hintAuto_->Stop();
}

void GameController::StopUserHint() {
    if (!hint_) return;
    if (hint_->IsRunning() && userHint) {
        userHint->Hide();
        userHint = nullptr;
    }
    hint_->Stop();
}

void GameController::HintMove(const std::vector<Card*>& cards, Stack* destination,
                              std::function<void()> callback) {
    HintCards* frame = HintCards::Create(*board_, hintsParent, {0, 0, 0});
    userHint = frame;
    auto done = [this, frame, callback = std::move(callback)] {
        // Compares with its own frame first, so an older frame that finishes late does not clear
        // the pointer to a newer one.
        if (userHint == frame) userHint = nullptr;
        if (callback) callback();
    };
    // The stock frame is used only for an empty card list aimed at a main stack; everything else
    // is shown as a card move.
    if (!cards.empty() || !destination || !currentGame->MainStacksContain(destination->id))
        frame->ShowMoveCards(cards, destination, done);
    else frame->ShowMainStack(destination, done);
}

void GameController::HintMainStack(Stack* destination, std::function<void()> callback) {
    HintCards* frame = HintCards::Create(*board_, hintsParent, {0, 0, 0});
    userHint = frame;
    frame->ShowMainStack(destination, [this, frame, callback = std::move(callback)] {
        if (userHint == frame) userHint = nullptr;
        if (callback) callback();
    });
}

void GameController::HintAutoCards(const std::vector<Card*>& cards) {
    // At most one automatic frame shows at a time, and none during auto-play or with the setting
    // off.
    if (autoHint || IsUpdateGamePlay() || !board_->IsAutoHint()) return;
    HintCards* frame = HintCards::Create(*board_, hintsParent, {0, 0, 0});
    autoHint = frame;
    frame->ShowAutoCards(cards, [this, frame] {
        if (autoHint == frame) autoHint = nullptr;
    });
}

void GameController::HintAutoStack(Stack* stack) {
    if (autoHint || IsUpdateGamePlay() || !board_->IsAutoHint()) return;
    HintCards* frame = HintCards::Create(*board_, hintsParent, {0, 0, 0});
    autoHint = frame;
    frame->ShowAutoMainStack(stack, [this, frame] {
        if (autoHint == frame) autoHint = nullptr;
    });
}

// ---- clock and queries

GameState GameController::GetGameState() const {
    return play ? play->GetGameState() : GameState::UnStart;
}

bool GameController::IsWin() const { return play && play->IsWin(); }

bool GameController::IsAutoPlay() const { return currentGame && currentGame->IsAutoPlay(); }

bool GameController::IsUpdateGamePlay() const {
    return currentGame && currentGame->IsUpdateGamePlay();
}

int GameController::GetGameDifficulty() const { return board_->GetGameDifficulty(); }

bool GameController::IsCardMoving() const {
    for (const Card* c : board_->cards)
        if (c && !c->IsIdel()) return true;
    return false;
}

int GameController::GetMainCardsCount() const {
    int n = 0;
    // Counts waste and stock together; the loop relies on their ids running without a gap from
    // kWaste1 to kStock.
    for (int s = klondike::kWaste1; s <= klondike::kStock; ++s) n += board_->stacks[s]->GetSize();
    return n;
}

int GameController::GetFlipDownCardCount() const {
    int n = 0;
    for (int s = 0; s <= klondike::kLastTableau; ++s)
        for (const Card* c : board_->stacks[s]->cardList)
            if (!c->isUp) ++n;
    return n;
}

// ---- power-ups

std::optional<CardAndStack> GameController::FindMagicMove() const {
    const std::vector<CardAndStack> candidates = magicmove::Candidates(LiveBoard{*board_});
    KXLog::Info("cardAndStacks : {}", candidates.size());
    return magicmove::Lowest(candidates);
}

bool GameController::StartMagicMove() {
    std::optional<CardAndStack> found = FindMagicMove();
    Card* card = found ? found->GetCard(*board_) : nullptr;
    Stack* foundation = found ? found->GetStack(*board_) : nullptr;
    if (!card || !foundation) {
        KXLog::Info("magic is null!");
        return false;
    }
    KXLog::Info("magic ! stackId : {} card : {}", foundation->id, card->ToString());
    KXLog::Info("orign stack : {}", card->GetStackId());
    // Locks out moves from here until the wand's callback clears the flag. True is therefore
    // returned while the card is still in its old place.
    currentGame->SetAutoPlay(true);
    const engine::Vec3 target = card->GetMagicMovePosition();
    // The wand is created on first use and kept for later calls, which only bring it to the front
    // and reset its position.
    if (!magicMove) magicMove = ::MagicMove::Create(hintsParent, {0, 0, 0});
    magicMove->rectTransform->SetAsLastSibling();
    magicMove->rectTransform->SetLocalPosition({0, 0, 0});
    magicMove->MoveTo(target, [this, card, foundation] {
        // The card is turned face up before it travels, since the chosen one may lie face down.
        card->Flip(true, false);
        board_->MoveToStack(card, foundation, ShareData::OPTION_MAGIC, true, kMagicMoveSeconds);
        if (foundation->type == StackType::Foundation) foundation->PlayOnSiteAnimation(1, 0.2f);
        if (play) play->ResetRecords();
        currentGame->SetAutoPlay(false);
    });
    return true;
}

void GameController::ShuffleCards(std::function<void()> completeCallback) {
    currentGame->SetAutoPlay(true);
    std::vector<Card*> up, hidden, main;
    // Sorts the tableau into face-up and face-down cards; waste and stock form a third group
    // whatever way they face. The shuffler gets the three groups separately.
    for (int s = 0; s <= klondike::kLastTableau; ++s)
        for (Card* c : board_->stacks[s]->cardList) (c->isUp ? up : hidden).push_back(c);
    for (int s = klondike::kWaste1; s <= klondike::kStock; ++s)
        for (Card* c : board_->stacks[s]->cardList) main.push_back(c);
    shuffle_->Shuffle(up, hidden, main, [this, cb = std::move(completeCallback)] {
        // The lock is released before the caller's callback, so that callback can already start a
        // move or a hint.
        currentGame->SetAutoPlay(false);
        if (cb) cb();
    });
}
