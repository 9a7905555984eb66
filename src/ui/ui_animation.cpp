/*
 * Builds the pop-up and logo animations as tween sequences and plays them by name. A factory puts
 * its target into the starting pose at once and returns the sequence that moves it on; a registry
 * maps clip names to factories. AnimClips::Play looks the factory up, ties the sequence to its
 * target and attaches the end callback. UIAnimation holds one running clip for its node and stops
 * it before starting another.
 */
#include "ui/ui_animation.h"

#include <map>

#include "engine/components.h"
#include "engine/engine.h"
#include "foundation/kx_log.h"
#include "ui/ui_timings.h"

namespace ui {
namespace {

using engine::Ease;
using engine::Node;
using engine::Vec2;

std::shared_ptr<engine::Tween> Eased(std::shared_ptr<engine::Tween> tween, Ease ease) {
    tween->SetEase(ease);
    return tween;
}

// The group that fades the target, added when the target has none.
engine::CanvasGroup* GroupOf(Node* target) {
    auto* group = target->GetComponent<engine::CanvasGroup>();
    return group ? group : target->AddComponent<engine::CanvasGroup>();
}

// Grows past full size to 1.08, then settles at 1. The growth starts from the scale the box has
// now, which is 0 after MessageBoxCloseClip. The fade is inserted at time 0 so that it runs with
// the growth, not with the settling.
std::shared_ptr<engine::Tween> MessageBoxOpenClip(Node* box) {
    namespace t = timing;
    auto seq = engine::NewSequence();
    seq->Append(Eased(engine::Scale(box, {1.08f, 1.08f}, t::kBoxOpenGrow), Ease::OutQuad));
    seq->Append(Eased(engine::Scale(box, {1.0f, 1.0f}, t::kBoxOpenSettle), Ease::InOutSine));
    auto* group = GroupOf(box);
    group->alpha = 0.0f;
    seq->Insert(0.0f, Eased(engine::Fade(group, 1.0f, t::kBoxOpenGrow), Ease::Linear));
    return seq;
}

std::shared_ptr<engine::Tween> MessageBoxCloseClip(Node* box) {
    namespace t = timing;
    auto seq = engine::NewSequence();
    seq->Append(Eased(engine::Scale(box, {1.05f, 1.05f}, t::kBoxCloseSwell), Ease::OutQuad));
    seq->Append(Eased(engine::Scale(box, {0.0f, 0.0f}, t::kBoxCloseShrink), Ease::InBack));
    // Joined to the shrink, so the box stays opaque while it swells.
    seq->Join(Eased(engine::Fade(GroupOf(box), 0.0f, t::kBoxCloseShrink), Ease::InQuad));
    return seq;
}

// The start box keeps its scale: it rises a little and fades in.
constexpr float kTipBoxRise = 60.0f;

std::shared_ptr<engine::Tween> TipBoxOpenClip(Node* box) {
    // Read before the box is lowered, since this is where the rise must end: a box resting at y
    // 100 jumps to 40 and moves back up to 100.
    Vec2 rest = box->anchoredPosition;
    auto* group = GroupOf(box);
    group->alpha = 0.0f;
    box->anchoredPosition = {rest.x, rest.y - kTipBoxRise};
    auto seq = engine::NewSequence();
    seq->Append(Eased(engine::MoveAnchored(box, rest, timing::kTipBoxOpen), Ease::OutCubic));
    seq->Join(Eased(engine::Fade(group, 1.0f, timing::kTipBoxOpen), Ease::OutQuad));
    return seq;
}

std::shared_ptr<engine::Tween> TipBoxCloseClip(Node* box) {
    Vec2 rest = box->anchoredPosition;
    auto seq = engine::NewSequence();
    seq->Append(
        Eased(engine::MoveAnchored(box, {rest.x, rest.y - kTipBoxRise}, timing::kTipBoxClose),
              Ease::InCubic));
    seq->Join(Eased(engine::Fade(GroupOf(box), 0.0f, timing::kTipBoxClose), Ease::InQuad));
    // Put the box back where it rests, invisible, for the next opening.
    seq->AppendCallback([box, rest] { box->anchoredPosition = rest; });
    return seq;
}

std::shared_ptr<engine::Tween> LoadingLogoClip(Node* logo) {
    auto* group = GroupOf(logo);
    group->alpha = 0.0f;
    logo->localScale = {0.6f, 0.6f};
    auto seq = engine::NewSequence();
    seq->Append(Eased(engine::Scale(logo, {1.0f, 1.0f}, timing::kLogoAppear), Ease::OutBack));
    seq->Join(Eased(engine::Fade(group, 1.0f, timing::kLogoAppear), Ease::OutQuad));
    // The hold belongs to the clip, so its end callback waits until the logo has stood still for
    // this time.
    seq->AppendInterval(timing::kLogoHold);
    return seq;
}

// Created on first use, so a clip can be registered at any point of start-up. The transparent
// comparison lets a string_view be looked up without building a string.
std::map<std::string, ClipFactory, std::less<>>& Registry() {
    static std::map<std::string, ClipFactory, std::less<>> clips = {
        {AnimClips::MessageBoxOpen, MessageBoxOpenClip},
        {AnimClips::MessageBoxClose, MessageBoxCloseClip},
        {AnimClips::TipBoxOpen, TipBoxOpenClip},
        {AnimClips::TipBoxClose, TipBoxCloseClip},
        {AnimClips::LoadingLogo, LoadingLogoClip},
    };
    return clips;
}

}  // namespace

void AnimClips::Register(std::string name, ClipFactory factory) {
    Registry()[std::move(name)] = std::move(factory);
}

bool AnimClips::Has(std::string_view name) { return Registry().contains(name); }

std::shared_ptr<engine::Tween> AnimClips::Play(std::string_view name, engine::Node* target,
                                               std::function<void()> onEnd) {
    auto found = Registry().find(name);
    if (found == Registry().end() || !target) {
        KXLog::Warning("[UI] animation clip \"{}\" not found; skipped", name);
        if (onEnd) onEnd();
        return nullptr;
    }
    std::shared_ptr<engine::Tween> clip = found->second(target);
    // A factory may return no tween; the clip then counts as ended at once, without a warning.
    if (!clip) {
        if (onEnd) onEnd();
        return nullptr;
    }
    clip->SetTarget(target);
    if (onEnd) clip->OnComplete(std::move(onEnd));
    return clip;
}

}  // namespace ui

// For an unknown clip the end callback, and with it onAnimEnd, runs before this call returns.
void UIAnimation::Play(std::string_view clipName) {
    Stop();
    current_ = ui::AnimClips::Play(clipName, node(), [this] {
        // Copies first: dropping the clip may free this very callback.
        UIAnimation* self = this;
        // Cleared before onAnimEnd is raised, so the handler finds IsPlaying false and can start
        // the next clip.
        self->current_.reset();
        if (self->onAnimEnd) {
            auto end = self->onAnimEnd;  // the callback may replace itself
            end();
        }
    });
}

void UIAnimation::Stop() {
    if (current_) current_->Kill(false);
    current_.reset();
}
