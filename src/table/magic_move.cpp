#include "table/magic_move.h"

#include "engine/tween.h"
#include "table/card.h"
#include "table/share_data.h"

namespace magicmove {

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
    picture->pivot = {0.5f, 0.0f};
    engine::Image* img = picture->AddComponent<engine::Image>();
    img->raycastTarget = false;
    img->color = engine::Color{0.95f, 0.8f, 0.25f, 1.0f};
    if (ShareData::cardSprites) img->sprite = ShareData::cardSprites->LoadCardSprite("Icon-MagicWand");
    m->magicImageRectTrans = picture;
    n->SetActive(false);
    return m;
}

void MagicMove::MoveTo(engine::Vec3 target, std::function<void()> callback) {
    mirrored_ = target.z == -1;
    // A rotation of 180 degrees about the vertical axis shows the picture mirrored.
    magicImageRectTrans->localScale = {mirrored_ ? -1.0f : 1.0f, 1.0f};
    rectTransform->localRotation = 0;
    rectTransform->SetActive(true);
    if (sequence_) sequence_->Kill();
    auto seq = engine::NewSequence();
    seq->Append(engine::MoveLocal(rectTransform, {target.x, target.y, 0}, kFlySeconds));
    seq->Append(engine::Rotate(rectTransform, kSwing1, kSwingSeconds));
    seq->Append(engine::Rotate(rectTransform, kSwing2, kSwingSeconds));
    seq->Append(engine::Rotate(rectTransform, kSwing3, kLastSwingSeconds));
    seq->AppendInterval(kHoldSeconds);
    seq->AppendCallback([this, callback = std::move(callback)] {
        Hide();
        if (callback) callback();
    });
    seq->SetTarget(rectTransform);
    sequence_ = seq;
}

void MagicMove::Hide() { rectTransform->SetActive(false); }
