/*
 * Keeps one pile of cards in order, bottom card first, and lays it out on screen. Adding a card
 * updates both the list and the card's stack pointer, while removing one changes just the list. A
 * downward fan gets its places from UpdateSpacing, which fits the gaps to two limits: spacingMax,
 * which SetSpacingMax must set beforehand, and the interface areas of the board. Animated moves
 * use the gaps found by the last fit.
 */
#include "table/stack.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "foundation/kx_log.h"
#include "table/card.h"
#include "table/card_game.h"
#include "table/share_data.h"
#include "table/table_services.h"

// These defaults are shared by all stacks; a stack takes up a change when its spacing is next
// reset or fitted.
float Stack::defaultSpacing = Stack::kDownSpacing;
float Stack::defaultFaceDownSpacing = 20.0f;

Stack* Stack::Create(ShareData& board, engine::Node* parent) {
    engine::Node* n = parent->AddChild("UIStack");
    n->SetSize(
        {static_cast<float>(ShareData::CARD_WIDTH), static_cast<float>(ShareData::CARD_HEIGHT)});
    n->SetLocalPosition({0, 0, 0});
    n->localScale = {1, 1};
    Stack* s = n->AddComponent<Stack>(board);
    s->touchImage_ = n->AddComponent<engine::Image>();
    // The clear image draws nothing and serves as the touch area that SetTouchable switches.
    s->touchImage_->color = engine::Color::Clear();
    s->bgGo = n->AddChild("Bg");
    s->bgGo->sizeDelta = n->sizeDelta;
    // The outline of an empty place comes from the card atlas; without the atlas (no resources)
    // the place is left clear rather than drawn as a plain box.
    auto placeholder = [&](const char* name, const char* spriteName) {
        engine::Node* p = s->bgGo->AddChild(name);
        // Anchors at opposite corners with a zero sizeDelta stretch the outline over the whole
        // background.
        p->anchorMin = {0, 0};
        p->anchorMax = {1, 1};
        p->sizeDelta = {0, 0};
        auto* image = p->AddComponent<engine::Image>();
        image->raycastTarget = false;
        if (board.cardSprites) image->sprite = board.cardSprites->LoadCardSprite(spriteName);
        if (!image->sprite) image->color = engine::Color::Clear();
        return p;
    };
    s->tableauStyle = placeholder("Tableau", kTableauSprite);
    s->foundationStyle = placeholder("Foundation", kFoundationSprite);
    s->mainStyle = placeholder("Main", kMainSprite);
    for (int k = 0; k < 4; ++k) {
        engine::Node* p = n->AddChild(fmt::format("Particle{}", k));
        p->SetActive(false);
        s->particleLists.push_back(p);
    }
    // Added after the background and the particles, so the cards are drawn over both.
    s->cardContainer_ = n->AddChild("Cards");
    s->SetStyle(Type::NONE);
    return s;
}

// A scale of zero or less counts as unscaled instead of giving a flat or inverted fan.
float Stack::CalculateDownSpacing(float cardScale) {
    return cardScale <= 0 ? kDownSpacing : kDownSpacing * cardScale;
}

void Stack::SetId(int newId) {
    id = newId;
    node()->name = fmt::format("UIStack[{}]", id);
}

void Stack::SetStyle(Type t) {
    type = t;
    tableauStyle->SetActive(false);
    foundationStyle->SetActive(false);
    mainStyle->SetActive(false);
    // Touch goes off for every style and comes back just for Main below.
    SetTouchable(false);
    if (t == Type::Tableau) tableauStyle->SetActive(true);
    else if (t == Type::Foundation) foundationStyle->SetActive(true);
    else if (t == Type::Main) {
        mainStyle->SetActive(true);
        SetTouchable(true);
    }
}

void Stack::SetTouchable(bool active) { touchImage_->SetEnabled(active); }

void Stack::SetBgImageScale(engine::Vec2 s) { bgGo->localScale = s; }

void Stack::ApplyDefaultSpacing() {
    spacing = defaultSpacing;
    faceDwonSpacing = defaultFaceDownSpacing;
}

void Stack::SetSpacingDirection(SpacingDirection direction) {
    spacingDirection = direction;
    // This replaces any earlier shadow style, so a different one has to be set after the
    // direction.
    shadowStyle = ShadowStyle::BOTTOM;
}

void Stack::SetSpacingMax(bool isLandscape) {
    switch (spacingDirection) {
        case SpacingDirection::UP:
        case SpacingDirection::LEFT:
        case SpacingDirection::RIGHT: spacingMax = 0; break;
        case SpacingDirection::DOWN: {
            const float b = node()->localPosition().y;
            const float c = static_cast<float>(isLandscape ? board_.GetReferenceScreenWidth()
                                                           : board_.GetReferenceScreenHeight());
            // This is the room from the stack down to the bottom of a screen whose centre is y =
            // 0, less a quarter card and the inset. With c 1280, b 300, a card height of 128 and
            // an inset of 50 it is 1280 - (640 - 300 + 32) - 50 = 858.
            spacingMax = c - (c * 0.5f - b + static_cast<float>(Card::height / 4)) -
                         static_cast<float>(board_.bottomInset);
            break;
        }
        default: break;
    }
}

float Stack::GetCardsHeight(float s, float f) const {
    if (cardList.empty()) return 0;
    float sum = 0;
    // The top card opens no gap, so it is left out. Two face-down and three face-up cards with f
    // 20, s 30 and a card height of 128 give 20 + 20 + 30 + 30 + 64 = 164.
    for (size_t i = 0; i + 1 < cardList.size(); ++i) sum += cardList[i]->isUp ? s : f;
    return std::fabs(sum) + static_cast<float>(Card::height / 2);
}

// Measures where the top card's node is now, unlike GetCardsHeight, which computes a height from
// given gaps.
float Stack::GetCurrentCardsHeight() const {
    if (cardList.empty()) return 0;
    return std::fabs(cardList.back()->node()->localPosition().y) +
           static_cast<float>(Card::height / 2);
}

// Chooses the two gaps for the current cards and returns whether they were squeezed. It changes no
// card position; UpdateSpacing does that afterwards.
bool Stack::FixCardSpacing() {
    const float D = defaultSpacing, F = defaultFaceDownSpacing;
    bool squeezed = false;
    if (GetCurrentCardsHeight() > spacingMax) {
        faceDwonSpacing = F * 0.5f;
        spacing = std::max(D - kSqueezeStep, kMinSqueezedSpacing);
        squeezed = true;
    } else {
        spacing = D;
        faceDwonSpacing = F;
        // A fan may fit now just because it was squeezed before, so it is also measured with the
        // default gaps. Without this it would switch between wide and narrow on successive calls.
        if (GetCardsHeight(D, F) > spacingMax) {
            faceDwonSpacing = F * 0.5f;
            spacing = D - kSqueezeStep;
            squeezed = true;
        }
    }
    // A fan that would reach under the interface over the table squeezes as far as it must.
    const float cover = CoveredLimit();
    // With nothing covering the column the limit is infinite and the work ends here.
    if (GetCardsHeight(spacing, faceDwonSpacing) <= cover) return squeezed;
    int up = 0, down = 0;
    for (size_t i = 0; i + 1 < cardList.size(); ++i) ++(cardList[i]->isUp ? up : down);
    const float room = cover - static_cast<float>(Card::height / 2);
    faceDwonSpacing = std::min(faceDwonSpacing, F * 0.5f);
    // Face-up cards give way first. With a room of 100, two face-down gaps of 10 and four face-up
    // gaps, the face-up spacing becomes (100 - 20) / 4 = 20.
    if (up > 0)
        spacing = std::clamp((room - down * faceDwonSpacing) / up, kMinCoveredSpacing, spacing);
    // Face-down gaps shrink further just when the face-up gaps, held at their minimum, still leave
    // the fan too tall.
    if (down > 0 && GetCardsHeight(spacing, faceDwonSpacing) > cover)
        faceDwonSpacing =
            std::clamp((room - up * spacing) / down, kMinCoveredFaceDownSpacing, faceDwonSpacing);
    return true;
}

// Gives the fan height that ends above the nearest covering area, or infinity when no limit
// applies.
float Stack::CoveredLimit() const {
    constexpr float kNone = std::numeric_limits<float>::infinity();
    const engine::Node* parent = node()->parent();
    if (spacingDirection != SpacingDirection::DOWN || !board_.coveringAreas || !parent)
        return kNone;
    const engine::Rect me = node()->WorldRect();
    const std::optional<float> floor = board_.CoveredFloor(me.xMin(), me.xMax(), me.center().y);
    if (!floor) return kNone;
    // Both points are converted to the parent's units because the card gaps are local while the
    // covering areas are in world coordinates.
    engine::Vec2 here, below;
    if (!parent->WorldToLocal({me.center().x, me.center().y}, &here) ||
        !parent->WorldToLocal({me.center().x, *floor}, &below))
        return kNone;
    // An area closer than the margin gives 0, not a negative height.
    return std::max(0.0f, here.y - below.y - kCoverMargin);
}

// Adds up the gaps beneath the card at index, each set by the face of the card below it. Two
// face-down cards and one face-up card with gaps of 20 and 30 put index 3 at -70.
float Stack::FanY(int index) const {
    float y = 0;
    for (int i = 1; i <= index && i < GetSize(); ++i)
        y -= cardList[i - 1]->isUp ? spacing : faceDwonSpacing;
    return y;
}

void Stack::UpdateSpacing() {
    if (cardList.empty()) return;
    if (spacingDirection == SpacingDirection::DOWN) {
        FixCardSpacing();
        float y = 0;
        for (size_t i = 0; i < cardList.size(); ++i) {
            if (i > 0) y -= cardList[i - 1]->isUp ? spacing : faceDwonSpacing;
            cardList[i]->SetPosition({0, y, i == 0 ? 0.0f : 1.0f});
        }
    } else if (spacingDirection == SpacingDirection::NONE ||
               static_cast<int>(spacingDirection) > static_cast<int>(SpacingDirection::DOWN)) {
        for (Card* c : cardList) c->SetPosition(cardContainer_->localPosition());
    }
    UpdateShadows();
}

void Stack::UpdateShadows() {
    for (size_t i = 0; i < cardList.size(); ++i) {
        switch (shadowStyle) {
            case ShadowStyle::NONE: cardList[i]->SetShadowActive(false); break;
            case ShadowStyle::BOTTOM: cardList[i]->SetShadowActive(i == 0); break;
            case ShadowStyle::ALL: cardList[i]->SetShadowActive(true); break;
        }
    }
}

// Cards turn face down on the main stacks and face up on the discard stacks; elsewhere they keep
// their face, as they do without a current game.
void Stack::UpdateFilpState(Card* card) const {
    const CardGame* game = board_.currentGame;
    if (!game) return;
    if (game->MainStacksContain(id)) card->Flip(false, false);
    else if (game->DiscardStacksContain(id)) card->Flip(true, false);
}

// The caller must first take the card off its old stack, and re-space this one afterwards, since
// no position is set here.
void Stack::AddCard(Card* card) {
    card->stack = this;
    cardList.push_back(card);
    UpdateFilpState(card);
    card->SetParent(cardContainer_, true);
}

void Stack::AddCardWithAnim(Card* card, std::function<void()> callback, float duration) {
    card->stack = this;
    // The card joins the list before its flight, so FanY gives its own place and the next card of
    // a group lands beyond it.
    cardList.push_back(card);
    UpdateFilpState(card);
    card->node()->SetParent(cardContainer_, true);
    const float y = spacingDirection == SpacingDirection::DOWN ? FanY(GetSize() - 1) : 0.0f;
    card->MoveToPosition({0, y, 1}, std::move(callback), duration);
}

// The card's stack pointer stays as it was; a card not in the list is ignored.
void Stack::RemoveCard(Card* card) {
    const int i = GetIndexOfCard(card);
    if (i >= 0) cardList.erase(cardList.begin() + i);
}

// Fills an existing slot without moving anything on screen. The card that was there still points
// to this stack until it is given a new place, so a swap needs two calls.
void Stack::ReplaceCard(int index, Card* card, bool isUp) {
    if (index < 0 || index >= GetSize()) return;
    cardList[index] = card;
    card->stack = this;
    card->isUp = isUp;
}

void Stack::Reset() {
    cardList.clear();
    spacing = defaultSpacing;
    faceDwonSpacing = defaultFaceDownSpacing;
}

Card* Stack::GetCard(int index) const {
    return index >= 0 && index < GetSize() ? cardList[index] : nullptr;
}

Card* Stack::GetCardFromTop(int index) const { return GetCard(GetSize() - 1 - index); }

int Stack::GetIndexOfCard(const Card* card) const {
    for (int i = 0; i < GetSize(); ++i)
        if (cardList[i] == card) return i;
    return -1;
}

int Stack::GetFirstUpCardPos() const {
    for (int i = 0; i < GetSize(); ++i)
        if (cardList[i]->isUp) return i;
    return -1;
}

// Without a face-up card the position is -1, which GetCard turns into nullptr.
Card* Stack::GetFirstUpCard() const { return GetCard(GetFirstUpCardPos()); }

void Stack::FlipTopCardUp() {
    if (!cardList.empty()) cardList.back()->FlipWithAnim();
}

bool Stack::IsStackCardMoving() const {
    for (const Card* c : cardList)
        if (!c->IsIdel()) return true;
    return false;
}

engine::Vec3 Stack::GetHintCardPosition() const {
    const engine::Vec3 p = node()->localPosition();
    if (spacingDirection == SpacingDirection::DOWN && !cardList.empty())
        return {p.x, p.y + cardList.back()->node()->localPosition().y - spacing, 1};
    return p;
}

void Stack::PlayOnSiteAnimation(int sound, float seconds) {
    if (cardList.empty()) return;
    // Colours count from 1 and effects from 0. The index is fixed here, before the delay, so a
    // later change of the top card does not alter the effect.
    const int k = cardList.back()->Color() - 1;
    if (k < 0 || k >= static_cast<int>(particleLists.size())) return;
    engine::StartRoutine(OnSiteRoutine(k, sound, seconds), node());
}

engine::Routine Stack::OnSiteRoutine(int k, int sound, float seconds) {
    co_await engine::Wait(seconds);
    // Switching off and on restarts an effect that is still active from an earlier landing.
    particleLists[k]->SetActive(false);
    particleLists[k]->SetActive(true);
    lastParticle_ = k;
    co_await engine::Wait(kLandingSoundDelay);
    if (sound == 2) board_.PlaySound(SoundRes::place_card);
    else if (sound == 1) board_.PlaySound(SoundRes::cardbacksite);
}

// The callback is handed to every card, not just the last, and an empty stack never uses it. The
// gaps are taken as they stand, without a new fit.
void Stack::MoveBackWithAnim(std::function<void()> callback, float duration) {
    float y = 0;
    for (size_t i = 0; i < cardList.size(); ++i) {
        Card* c = cardList[i];
        c->node()->SetParent(cardContainer_, true);
        if (spacingDirection == SpacingDirection::DOWN && i > 0)
            y -= cardList[i - 1]->isUp ? spacing : faceDwonSpacing;
        c->ShowCardBack(!c->isUp);
        c->MoveToPosition({0, y, 1}, callback, duration);
    }
}

// Ids run from the bottom card to the top, the order in which Load adds them back.
std::vector<int> Stack::GetSaveData() const {
    std::vector<int> ids;
    ids.reserve(cardList.size());
    for (const Card* c : cardList) ids.push_back(c->Id());
    return ids;
}

void Stack::Load(const std::vector<int>& cardIds) {
    Reset();
    for (int cid : cardIds) {
        Card* card = board_.CardById(cid);
        if (!card) {
            KXLog::Warning("Stack {}: stored card id {} does not exist and is skipped", id, cid);
            continue;
        }
        AddCard(card);
    }
    // After a win the cards are hidden instead of laid out.
    if (board_.gameLogic && board_.gameLogic->IsWin()) {
        for (Card* c : cardList) c->node()->SetActive(false);
    } else {
        UpdateSpacing();
    }
}
