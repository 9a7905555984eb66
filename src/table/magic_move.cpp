/*
 * Chooses one card from the wand's candidates and plays the wand's flight to it. Create builds a
 * hidden node with a picture child, and MoveTo shows it, runs one timed sequence, then hides it
 * and calls back. The outer node carries position and rotation, the child carries the mirroring,
 * so the two do not disturb each other.
 */
#include "table/magic_move.h"

#include "engine/engine.h"
#include "engine/resources.h"
#include "engine/tween.h"
#include "table/card.h"
#include "table/share_data.h"

namespace magicmove {

// The strict comparison keeps the earlier card on a tie: ranks 5, 3, 3 give the second entry. An
// empty list gives nullopt.
std::optional<CardAndStack> Lowest(const std::vector<CardAndStack>& candidates) {
    std::optional<CardAndStack> best;
    for (const CardAndStack& c : candidates)
        if (!best || cardid::Rank(c.cardId) < cardid::Rank(best->cardId)) best = c;
    return best;
}

}  // namespace magicmove

namespace {
// The wand picture in card units: a stick about one card high.
constexpr engine::Vec2 kWandSize{36.0f, 120.0f};
constexpr const char* kInterfaceAtlas = "Texture/UI";
constexpr const char* kWandSprite = "Icon-MagicWand";

// The wand picture of the interface atlas; none without resources (a plain gold stick is drawn).
std::shared_ptr<engine::Sprite> WandSprite() {
    if (!engine::HasCurrent() || !engine::Current().resources) return nullptr;
    for (auto& s : engine::Current().resources->LoadAll(kInterfaceAtlas))
        if (s && s->name == kWandSprite) return s;
    return nullptr;
}
}  // namespace

MagicMove* MagicMove::Create(engine::Node* parent, engine::Vec3 position) {
    engine::Node* n = parent->AddChild("MagicMove");
    n->SetSize(kWandSize);
    n->SetLocalPosition(position);
    n->localScale = {1, 1};
    MagicMove* m = n->AddComponent<MagicMove>();
    m->rectTransform = n;
    engine::Node* picture = n->AddChild("MagicImage");
    picture->SetSize(kWandSize);
    // Mirroring scales about the pivot, so x = 0.5 flips the picture in place instead of shifting
    // it sideways.
    picture->pivot = {0.5f, 0.0f};
    engine::Image* img = picture->AddComponent<engine::Image>();
    img->raycastTarget = false;
    img->color = engine::Color{0.95f, 0.8f, 0.25f, 1.0f};
    img->sprite = WandSprite();
    if (img->sprite) {
        // The gold tint suits the plain stick; white leaves the sprite's own colours unchanged.
        img->color = engine::Color::White();
        img->preserveAspect = true;
    }
    m->magicImageRectTrans = picture;
    n->SetActive(false);
    return m;
}

void MagicMove::MoveTo(engine::Vec3 target, std::function<void()> callback) {
    // Here z is a flag, not a depth; the flight below uses z = 0.
    mirrored_ = target.z == -1;
    // A rotation of 180 degrees about the vertical axis shows the picture mirrored.
    magicImageRectTrans->localScale = {mirrored_ ? -1.0f : 1.0f, 1.0f};
    // A finished run leaves the node at the angle of its last swing, so each flight starts upright
    // again.
    rectTransform->localRotation = 0;
    rectTransform->SetActive(true);
    // An earlier sequence must stop first, or two would drive the same node.
    if (sequence_) sequence_->Kill();
    auto seq = engine::NewSequence();
    seq->Append(engine::MoveLocal(rectTransform, {target.x, target.y, 0}, kFlySeconds));
    seq->Append(engine::Rotate(rectTransform, kSwing1, kSwingSeconds));
    seq->Append(engine::Rotate(rectTransform, kSwing2, kSwingSeconds));
    seq->Append(engine::Rotate(rectTransform, kSwing3, kLastSwingSeconds));
    seq->AppendInterval(kHoldSeconds);
    // The wand is hidden before the callback runs, so it is gone when the caller goes on.
    seq->AppendCallback([this, callback = std::move(callback)] {
        Hide();
        if (callback) callback();
    });
    seq->SetTarget(rectTransform);
    sequence_ = seq;
}

void MagicMove::Hide() { rectTransform->SetActive(false); }
