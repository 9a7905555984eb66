#pragma once
// One of the 52 playing cards on the table: an engine node that knows its identity, its face,
// the stack it lies on, how it is drawn and how it animates.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/math.h"
#include "engine/node.h"
#include "engine/tween.h"
#include "table/card_data.h"

class Stack;
class ShareData;

// Relay on each face-style variant of a card: the show and shake animations report their end
// through it.
class UICardAnimCallback : public engine::Component {
public:
    std::function<void()> shakeCallback;
    std::function<void()> flipCallback;
    void OnShakeStop() {
        if (shakeCallback) shakeCallback();
    }
    void OnFlipStop() {
        if (flipCallback) flipCallback();
    }
};

// The animation player of one face style: plays the "AM_Card_Show" (turn face up) and
// "AM_Card_Shake" clips as tweens on the style's node and calls the relay at the clip's end.
class CardAnimation : public engine::Component {
public:
    static constexpr const char* AM_Card_Show = "AM_Card_Show";
    static constexpr const char* AM_Card_Shake = "AM_Card_Shake";
    static constexpr float kShowSeconds = 0.2f;
    static constexpr float kShakeSeconds = 0.3f;

    // Back to the clip's first frame, nothing playing.
    void Rewind();
    void Play(const std::string& clip);
    void Stop();
    const std::string& CurrentClip() const { return clip_; }
    bool IsPlaying() const { return tween_ && tween_->IsActive(); }

private:
    std::shared_ptr<engine::Tween> tween_;
    std::string clip_;
};

class Card : public engine::Component {
public:
    using Data = CardData;

    enum class State : int32_t { Idle = 0, Moving = 1, Flip = 2, Shake = 3, Drag = 4, Click = 5 };

    // Saved state of a card.
    static constexpr int32_t FACED_DOWN = 0;
    static constexpr int32_t FACED_UP = 1;
    static constexpr int32_t INVISBLE = 2;

    // Number of face styles the card offers.
    static constexpr int kStyleCount = 2;

    // Card size in reference pixels and its scale from the natural card art, for all cards.
    static int width;
    static int height;
    static float scale;

    // A new card of `board` under `parent`, local position zero, local scale one.
    static Card* Create(ShareData& board, engine::Node* parent);
    explicit Card(ShareData& board) : board_(board) {}

    void Set(int id, int rank, int color, int style);
    void SetColor(int color);
    void SetStyle(int style);
    void SetCardImage();
    void SetCardBackStyle(std::shared_ptr<engine::Sprite> sprite);
    void ShowCardBack(bool show);
    void SetShadowActive(bool active);
    Data GetData() const { return Data{id_, color_, rank_}; }

    int Id() const { return id_; }
    int Color() const { return color_; }
    int Rank() const { return rank_; }
    int Style() const { return style_; }
    Stack* GetStack() const { return stack; }
    void SetStack(Stack* s) { stack = s; }

    // Face and animation.
    void Flip(bool flip, bool anim);
    void FlipUp(bool anim) { Flip(true, anim); }
    void FlipDown(bool anim) { Flip(false, anim); }
    // Turns the card over as a scored and recorded move: face down again (the undo of a flip,
    // points taken back) or face up with the show animation (scored, noted in the newest record).
    void FlipWithAnim();
    void SetIsUp(bool up) { isUp = up; }
    bool IsUp() const { return isUp; }
    void Shake();
    void StopShake();
    void SetState(State s) { state = s; }
    State GetState() const { return state; }
    bool IsIdel() const { return state == State::Idle; }
    CardAnimation* CardAnim() const;
    UICardAnimCallback* CardAnimCallback() const;

    // Position and stack.
    void SetParent(engine::Node* parent, bool reset);
    void SetPosition(engine::Vec3 position);
    // Animates the local position with an out-cubic ease; the card is Moving until it lands,
    // then Idle, then the callback runs.
    void MoveToPosition(engine::Vec3 position, std::function<void()> callback, float duration);
    // Ends a movement where the card is, without its completion (the table is being rebuilt).
    void StopMoving();
    void RemoveFromCurrentStack();
    void SaveOldPosition();
    void ReturnToOldPosition();
    bool IsTopCard() const;
    bool IsFirstCard() const;
    int GetStackId() const;
    int GetIndexOnStack() const;
    // May this card (with the cards above it) be put on `destination`?
    bool Test(const Stack* destination) const;
    engine::Vec3 GetHintPosition() const;
    engine::Vec3 GetMagicMovePosition() const;
    engine::Vec3 GetScreenPosition() const;

    // Saving.
    int32_t GetSaveState() const;
    void Load(int32_t saveState);

    std::string ToString() const;
    // Names the card node after its identity, "UICard[id:.. color:.. rank:..]", for debugging.
    void RenameForDebug();
    void Reset();
    void Start() override;

    // Sprite names the face images of each style show (kept for inspection and re-skinning).
    const CardFaceSprites& FaceSprites(int style) const { return faceSprites_[style]; }
    static constexpr float kReturnSeconds = 0.3f;
    static constexpr float kShadowOffset = 3.0f;

    // Play state.
    bool isUp = false;
    Stack* stack = nullptr;
    State state = State::Idle;
    engine::Node* oldParent = nullptr;
    engine::Vec3 oldPosition;

    // Drawing parts (children of the card node).
    std::vector<engine::Node*> styleList;
    std::vector<engine::Image*> colorSmallImageList, colorBigImageList, rankImageList;
    std::vector<engine::Image*> cardBackStyle;
    std::vector<engine::Node*> shadowList;
    std::vector<CardAnimation*> animations;
    std::vector<UICardAnimCallback*> animCallbackList;

private:
    void BuildParts();
    void ShakeStopCallback() { state = State::Idle; }
    void FlipStopCallback() { state = State::Idle; }

    ShareData& board_;
    int id_ = 0;
    int rank_ = 0;
    int color_ = 0;
    int style_ = 0;
    CardFaceSprites faceSprites_[kStyleCount];
    std::shared_ptr<engine::Tween> moveTween_;
};
