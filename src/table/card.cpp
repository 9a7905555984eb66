/*
 * Builds a card as a tree of child nodes and keeps its face, motion and pile in step. BuildParts
 * creates one set of images, animation player and relay per face style, held in parallel lists
 * that style_ indexes. Flips and shakes play on the style node and movement on the card node, so
 * the two do not disturb each other. An animation sets the state when it begins, and its
 * completion sets it back to Idle. Position, scoring and rule queries go through the stack
 * pointer, which is null while the card lies on no pile.
 */
#include "table/card.h"

#include <fmt/format.h>

#include "foundation/kx_log.h"
#include "table/card_game.h"
#include "table/share_data.h"
#include "table/stack.h"

// CardGame::ApplyCardWidth sets these three together, since scale follows from width and height
// from scale.
int Card::width = 0;
int Card::height = 0;
float Card::scale = 1.0f;

// ---- CardAnimation

void CardAnimation::Rewind() {
    // Killed without completion, so the relay is not called: a clip that is cut short never
    // reports its end, and whoever cuts it must settle the card's state.
    if (tween_) tween_->Kill(false);
    tween_.reset();
    clip_.clear();
    node()->localScale = {1, 1};
    node()->localRotation = 0;
}

void CardAnimation::Stop() { Rewind(); }

// Starts from a rewound node, so a clip can interrupt another one. The relay is looked up on the
// same node and may be absent. An unknown clip name only logs a warning, and no end is reported
// for it.
void CardAnimation::Play(const std::string& clip) {
    Rewind();
    clip_ = clip;
    auto* relay = node()->GetComponent<UICardAnimCallback>();
    engine::Node* n = node();
    if (clip == AM_Card_Show) {
        // The face opens from its vertical centre line, as a card turned over in place.
        n->localScale = {0, 1};
        tween_ = engine::To([n] { return n->localScale.x; }, [n](float v) { n->localScale.x = v; },
                            1.0f, kShowSeconds, n);
        tween_->SetEase(engine::Ease::OutCubic)->OnComplete([relay] {
            if (relay) relay->OnFlipStop();
        });
    } else if (clip == AM_Card_Shake) {
        auto seq = engine::NewSequence();
        // Four equal legs of 0.075 s swing the face to 8, -8 and 5 degrees and back to 0; the last
        // leg leaves it upright.
        const float step = kShakeSeconds / 4;
        seq->Append(engine::Rotate(n, 8, step))
            ->Append(engine::Rotate(n, -8, step))
            ->Append(engine::Rotate(n, 5, step))
            ->Append(engine::Rotate(n, 0, step));
        seq->SetTarget(n);
        seq->OnComplete([relay] {
            if (relay) relay->OnShakeStop();
        });
        tween_ = seq;
    } else {
        KXLog::Warning("Card animation clip not found: {}", clip);
    }
}

// ---- Card: creation and identity

Card* Card::Create(ShareData& board, engine::Node* parent) {
    engine::Node* n = parent->AddChild("Card");
    // The size must be set before BuildParts, which places the face images by fractions of it.
    n->SetSize(
        {static_cast<float>(ShareData::CARD_WIDTH), static_cast<float>(ShareData::CARD_HEIGHT)});
    n->SetLocalPosition({0, 0, 0});
    n->localScale = {1, 1};
    Card* card = n->AddComponent<Card>(board);
    card->BuildParts();
    return card;
}

// Adds the children from back to front: shadow, plate, face styles, card back. The back comes last
// so that it covers the face whenever it is active.
void Card::BuildParts() {
    engine::Node* n = node();
    const engine::Vec2 size = n->sizeDelta;
    // Stretches a child over its parent: the anchors span the whole rectangle and the zero size
    // delta adds no margin.
    auto fill = [&](engine::Node* child) {
        child->anchorMin = {0, 0};
        child->anchorMax = {1, 1};
        child->sizeDelta = {0, 0};
    };
    // The card's own rectangle catches the pointer; everything it shows is drawn by children,
    // the shadow first so that it lies beneath the plate.
    n->AddComponent<engine::Image>()->color = engine::Color::Clear();
    engine::Node* shadow = n->AddChild("Shadow");
    fill(shadow);
    shadow->anchoredPosition = {kShadowOffset, -kShadowOffset};
    auto* shadowImage = shadow->AddComponent<engine::Image>();
    shadowImage->raycastTarget = false;
    shadowImage->color = engine::Color{0, 0, 0, 0.35f};
    shadowList.push_back(shadow);
    engine::Node* plate = n->AddChild("Plate");
    fill(plate);
    plate->AddComponent<engine::Image>()->raycastTarget = false;
    // Each pass appends exactly one entry to every per-style list, so index s means style s in all
    // of them. SetCardImage, CardAnim and CardAnimCallback rely on this.
    for (int s = 0; s < kStyleCount; ++s) {
        engine::Node* style = n->AddChild(fmt::format("Style{}", s));
        fill(style);
        auto add = [&](const char* name, engine::Vec2 at, engine::Vec2 sz) {
            engine::Node* c = style->AddChild(name);
            c->anchoredPosition = at;
            c->sizeDelta = sz;
            auto* img = c->AddComponent<engine::Image>();
            img->raycastTarget = false;
            return img;
        };
        // With a card size of 100 by 140, the small suit sits at (30, 49) and the rank at (-30,
        // 49).
        colorSmallImageList.push_back(add("SmallSuit", {size.x * 0.3f, size.y * 0.35f}, {26, 26}));
        colorBigImageList.push_back(
            add("BigPicture", {0, -size.y * 0.1f}, {size.x * 0.8f, size.y * 0.6f}));
        rankImageList.push_back(add("Rank", {-size.x * 0.3f, size.y * 0.35f}, {30, 30}));
        animations.push_back(style->AddComponent<CardAnimation>());
        auto* relay = style->AddComponent<UICardAnimCallback>();
        relay->shakeCallback = [this] { ShakeStopCallback(); };
        relay->flipCallback = [this] { FlipStopCallback(); };
        animCallbackList.push_back(relay);
        styleList.push_back(style);
    }
    engine::Node* back = n->AddChild("Back");
    fill(back);
    auto* backImage = back->AddComponent<engine::Image>();
    backImage->raycastTarget = false;
    cardBackStyle.push_back(backImage);
}

// Assigns the same callbacks as BuildParts; assignment replaces the earlier ones, so each
// animation end is still reported once.
void Card::Start() {
    state = State::Idle;
    for (UICardAnimCallback* relay : animCallbackList) {
        relay->shakeCallback = [this] { ShakeStopCallback(); };
        relay->flipCallback = [this] { FlipStopCallback(); };
    }
}

// Rank and colour must be stored before SetCardImage, which builds the sprite names from them.
void Card::Set(int id, int rank, int color, int style) {
    id_ = id;
    color_ = color;
    rank_ = rank;
    SetStyle(style);
    SetCardImage();
}

void Card::SetColor(int color) {
    color_ = color;
    SetCardImage();
}

// An index outside the list falls back to 0, which keeps style_ usable as an index into the
// per-style lists. Only the chosen style's node stays active.
void Card::SetStyle(int style) {
    if (style < 0 || style >= static_cast<int>(styleList.size())) {
        KXLog::Warning("Card style {} does not exist, style 0 is shown", style);
        style = 0;
    }
    style_ = style;
    for (size_t i = 0; i < styleList.size(); ++i)
        styleList[i]->SetActive(static_cast<int>(i) == style);
}

// Fills the faces of all styles, not just the visible one, so SetStyle can switch later without
// loading anything. The names are stored even when the board has no sprite source; the images then
// keep what they had.
void Card::SetCardImage() {
    for (size_t s = 0; s < styleList.size() && s < static_cast<size_t>(kStyleCount); ++s) {
        faceSprites_[s] = CardSpriteNames(rank_, color_, static_cast<int>(s));
        ICardSprites* sprites = board_.cardSprites;
        if (!sprites) continue;
        colorSmallImageList[s]->sprite = sprites->LoadCardSprite(faceSprites_[s].smallSuit);
        colorBigImageList[s]->sprite = sprites->LoadCardSprite(faceSprites_[s].bigPicture);
        rankImageList[s]->sprite = sprites->LoadCardSprite(faceSprites_[s].rankNumber);
    }
}

void Card::SetCardBackStyle(std::shared_ptr<engine::Sprite> sprite) {
    for (engine::Image* img : cardBackStyle) img->sprite = sprite;
}

void Card::ShowCardBack(bool show) {
    for (engine::Image* img : cardBackStyle) img->node()->SetActive(show);
}

void Card::SetShadowActive(bool active) {
    for (engine::Node* s : shadowList) s->SetActive(active);
}

// ---- face and animation

CardAnimation* Card::CardAnim() const {
    // Null until BuildParts has filled the list, hence the null tests in the callers.
    return style_ < static_cast<int>(animations.size()) ? animations[style_] : nullptr;
}

UICardAnimCallback* Card::CardAnimCallback() const {
    return style_ < static_cast<int>(animCallbackList.size()) ? animCallbackList[style_] : nullptr;
}

void Card::Flip(bool flip, bool anim) {
    isUp = flip;
    ShowCardBack(!flip);
    // Only turning face up animates; a face-down turn is immediate and leaves the state alone.
    if (anim && flip) {
        // The show clip's end brings the state back to Idle through the relay and
        // FlipStopCallback.
        state = State::Flip;
        if (CardAnimation* a = CardAnim()) {
            a->Rewind();
            a->Play(CardAnimation::AM_Card_Show);
        }
    }
}

void Card::FlipWithAnim() {
    if (isUp) {
        Flip(false, false);
        if (board_.gameScore && stack) board_.gameScore->Undo({this}, {stack});
        return;
    }
    Flip(true, true);
    // A card on no pile is turned without scoring, but the flip is still recorded below. The
    // face-down branch records nothing, because it is itself the undo.
    if (board_.gameScore && stack) board_.gameScore->Move({this}, {stack});
    if (board_.recordList) board_.recordList->AddFlip(this);
}

void Card::Shake() {
    state = State::Shake;
    if (CardAnimation* a = CardAnim()) {
        a->Rewind();
        a->Play(CardAnimation::AM_Card_Shake);
    }
}

// Stopping the clip does not call the relay, so the state is set to Idle here.
void Card::StopShake() {
    state = State::Idle;
    if (CardAnimation* a = CardAnim()) a->Stop();
    // The relay sits on the style node, so this recentres the drawn face and leaves the card's
    // place on its pile alone.
    if (UICardAnimCallback* relay = CardAnimCallback()) relay->node()->SetLocalPosition({0, 0, 0});
}

// ---- position and stack

void Card::SetParent(engine::Node* parent, bool reset) {
    node()->SetParent(parent, false);
    if (reset) node()->SetLocalPosition({0, 0, 0});
}

void Card::SetPosition(engine::Vec3 position) { node()->SetLocalPosition(position); }

void Card::MoveToPosition(engine::Vec3 position, std::function<void()> callback, float duration) {
    // A card still travelling finishes its last movement first, so that movement's completion
    // (which may end a whole move) is never lost.
    if (moveTween_ && moveTween_->IsActive()) moveTween_->Kill(true);
    // Set after the old tween is finished, because that tween's completion sets the state to Idle.
    state = State::Moving;
    moveTween_ = engine::MoveLocal(node(), position, duration);
    moveTween_->SetEase(engine::Ease::OutCubic)->OnComplete([this, cb = std::move(callback)] {
        // Idle comes before the callback, so a callback that starts another movement keeps its
        // Moving state.
        state = State::Idle;
        if (cb) cb();
    });
}

// The pending callback is dropped. Idle is set even when nothing was moving, so any other state,
// such as Drag, is cleared as well.
void Card::StopMoving() {
    if (moveTween_ && moveTween_->IsActive()) moveTween_->Kill(false);
    moveTween_.reset();
    state = State::Idle;
}

// Safe to repeat: the second call finds no stack and returns.
void Card::RemoveFromCurrentStack() {
    if (!stack) return;
    stack->RemoveCard(this);
    stack = nullptr;
}

void Card::SaveOldPosition() {
    oldParent = node()->parent();
    oldPosition = node()->localPosition();
}

// Needs an earlier SaveOldPosition; before the first one oldParent is null and the card keeps its
// parent. Only the saved y is used, while x and z go to 0.
void Card::ReturnToOldPosition() {
    if (oldParent) node()->SetParent(oldParent, true);
    // Brings the pile to the front so that the returning card is drawn over its neighbours.
    if (stack) stack->node()->SetAsLastSibling();
    MoveToPosition({0, oldPosition.y, 0}, nullptr, kReturnSeconds);
}

bool Card::IsTopCard() const { return stack && !stack->IsEmpty() && stack->GetTopCard() == this; }
bool Card::IsFirstCard() const { return stack && !stack->IsEmpty() && stack->GetCard(0) == this; }
int Card::GetStackId() const { return stack ? stack->id : -1; }
int Card::GetIndexOnStack() const { return stack ? stack->GetIndexOfCard(this) : -1; }

bool Card::Test(const Stack* destination) const {
    CardGame* game = board_.currentGame;
    if (!destination || !game) return false;
    // Both sides must show their faces: the card itself, and the destination's top card if there
    // is one. The IsEmpty test comes first, so an empty pile's top card is never read.
    const bool faces = isUp && (destination->IsEmpty() || destination->GetTopCard()->isUp);
    const bool autoRunning = board_.autoComplete && board_.autoComplete->IsRunning();
    // Auto-complete lifts the face-up condition, but the game's own rule still decides.
    if (faces || autoRunning) return game->CardTest(destination, this);
    return false;
}

// Adds the card's y offset to its pile's position and ignores its x offset. A pile at (100, 200)
// with the card at y -60 gives (100, 140, 1).
engine::Vec3 Card::GetHintPosition() const {
    const engine::Vec3 s = stack ? stack->node()->localPosition() : engine::Vec3{};
    return {s.x, s.y + node()->localPosition().y, 1};
}

// Picks a point beside the card on the side towards the table's centre line, with z telling the
// side: -1 left, 1 right. With width 80, a pile at x 200 gives 200 - 40 - 30 = 130 and z -1; a
// pile at x -200 gives -130 and z 1. A pile at x 0 uses the right side.
engine::Vec3 Card::GetMagicMovePosition() const {
    if (!stack) return {0, 0, 1};
    const engine::Vec3 s = stack->node()->localPosition();
    float y = s.y + node()->localPosition().y;
    if (stack->type == StackType::Tableau) y += height / 2;
    constexpr int kWandGap = 30;
    if (s.x > 0) return {s.x - width / 2 - kWandGap, y, -1};
    return {s.x + width / 2 + kWandGap, y, 1};
}

engine::Vec3 Card::GetScreenPosition() const {
    // Taken from the node's world rectangle, so unlike the two positions above it needs no pile.
    const engine::Vec2 c = node()->WorldRect().center();
    return {c.x, c.y, 0};
}

// ---- saving

int32_t Card::GetSaveState() const {
    // Hidden takes precedence over the face, so the face of an inactive card is not saved.
    if (!node()->activeSelf()) return INVISBLE;
    return isUp ? FACED_UP : FACED_DOWN;
}

// Turns the card without animation, so its state stays as it was and nothing is scored or
// recorded. INVISBLE leaves isUp unchanged, and an unknown value changes nothing.
void Card::Load(int32_t saveState) {
    switch (saveState) {
        case FACED_UP:
            node()->SetActive(true);
            Flip(true, false);
            break;
        case FACED_DOWN:
            node()->SetActive(true);
            Flip(false, false);
            break;
        case INVISBLE: node()->SetActive(false); break;
        default: break;
    }
}

namespace {
const char* StateName(Card::State s) {
    switch (s) {
        case Card::State::Idle: return "Idle";
        case Card::State::Moving: return "Moving";
        case Card::State::Flip: return "Flip";
        case Card::State::Shake: return "Shake";
        case Card::State::Drag: return "Drag";
        case Card::State::Click: return "Click";
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    return "?";
}
}  // namespace

std::string Card::ToString() const {
    return fmt::format("[Card] id = {} , color = {}, rank = {} state = {} isUp = {}", id_, color_,
                       rank_, StateName(state), isUp ? "True" : "False");
}

void Card::RenameForDebug() {
    node()->name = fmt::format("UICard[id:{} color:{} rank:{}]", id_, color_, rank_);
}

// Restores the style nodes only; the card's own position, scale and state are not touched.
void Card::Reset() {
    for (engine::Node* s : styleList) {
        s->SetLocalPosition({0, 0, 0});
        s->localScale = {1, 1};
    }
}
