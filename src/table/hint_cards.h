#pragma once
// The frame of one hint: an outline around a run of cards (or a stack), with copies of the cards
// for a requested hint. Each hint creates one and it destroys itself when its routine ends.

#include <functional>
#include <vector>

#include "engine/components.h"
#include "engine/math.h"
#include "engine/node.h"
#include "engine/routine.h"

class Card;
class Stack;
class ShareData;

class HintCards : public engine::Component {
public:
    using Callback = std::function<void()>;

    // Timings of the four hint routines.
    static constexpr float kCardHintDelay = 0.2f;
    static constexpr float kCardHintSlide = 1.0f;
    static constexpr float kCardHintHold = 0.5f;
    static constexpr float kStockHintSeconds = 1.0f;
    static constexpr float kAutoHintSeconds = 3.0f;
    static constexpr float kAutoFadeSeconds = 1.5f;
    // Margin the frame adds to the height of the cards it surrounds (card units).
    static constexpr float kFrameMargin = 20.0f;
    // The frame's own size in card units, before it is stretched over a run.
    static constexpr engine::Vec2 kFrameSize{110.0f, 138.0f};
    static constexpr engine::Color kFrameColor{1.0f, 0.85f, 0.2f, 1.0f};
    // Width of the outline's edges (card units).
    static constexpr float kEdge = 6.0f;

    // A new frame object under `parent` at `position`, scale one; its card copies are drawn
    // with the card art of `board`.
    static HintCards* Create(ShareData& board, engine::Node* parent, engine::Vec3 position);
    explicit HintCards(ShareData& board) : board_(board) {}
    // Hides the copies and the frame; the object stays until its routine ends.
    void Hide();
    bool IsShown() const { return shown_; }

    // The four routines; each is owned by this object's node.
    void ShowMoveCards(const std::vector<Card*>& cards, Stack* destination, Callback callback);
    void ShowMainStack(Stack* stack, Callback callback);
    void ShowAutoCards(const std::vector<Card*>& cards, Callback callback);
    void ShowAutoMainStack(Stack* stack, Callback callback);

    engine::Node* cardsTrans = nullptr;
    engine::Node* hintTrans = nullptr;
    engine::Image* hintImage = nullptr;
    // The four edges of the outline (hintImage is the first); the frame's inside stays clear so
    // the framed cards show through.
    std::vector<engine::Image*> edges;
    // Copies made for the requested card hint.
    std::vector<Card*> copies;

private:
    // The face-up spacing of the card's stack in card units.
    static float SpacingOf(const Card* card);
    void FrameRun(const std::vector<Card*>& cards);
    void FrameStack(Stack* stack);
    void StartFade();
    engine::Routine MoveCardsRoutine(Stack* destination, Callback callback);
    engine::Routine HoldRoutine(float seconds, Callback callback);
    void Finish(Callback& callback);

    ShareData& board_;
    bool shown_ = true;
};
