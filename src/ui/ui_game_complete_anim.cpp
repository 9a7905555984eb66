/*
 * Scales the win picture in as a named clip while a separate tween fades the panel. Play calls
 * Stop first, so a restart does not leave two runs on one target; the clip's end, not the fade's,
 * leads to endCallback.
 */
#include "ui/ui_game_complete_anim.h"

#include "engine/components.h"
#include "ui/ui_animation.h"

void UIGameCompleteAnim::RegisterClip() {
    ui::AnimClips::Register(kClipName, [](engine::Node* target) -> std::shared_ptr<engine::Tween> {
        // The picture shrinks from 1.9 to 0.92 in 0.35 s, then springs to 1 in 0.15 s, half a
        // second in all.
        target->localScale = {kStartScale, kStartScale};
        auto sequence = engine::NewSequence();
        sequence
            ->Append(engine::Scale(target, {kOvershoot, kOvershoot}, kDrop)
                         ->SetEase(engine::Ease::InQuad))
            ->Append(engine::Scale(target, {1.0f, 1.0f}, kSettle)->SetEase(engine::Ease::OutBack));
        sequence->SetTarget(target);
        return sequence;
    });
}

void UIGameCompleteAnim::Play() {
    Stop();
    if (!ui::AnimClips::Has(kClipName)) RegisterClip();
    if (fadeGroup) {
        fadeGroup->alpha = 0.0f;
        fade_ = engine::Fade(fadeGroup, 1.0f, kPanelFade);
        fade_->SetTarget(fadeGroup->node());
    }
    clip_ = ui::AnimClips::Play(kClipName, node(), [this] { OnAnimCallback(); });
}

void UIGameCompleteAnim::Stop() {
    if (clip_) clip_->Kill();
    clip_.reset();
    if (fade_) fade_->Kill(true);
    fade_.reset();
}

void UIGameCompleteAnim::OnAnimCallback() {
    if (endCallback) endCallback();
}
