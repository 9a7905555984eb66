#pragma once
// UIGameCompleteAnim: the win picture's entrance on the game complete screen, and the event at
// the end of it that starts the badges.
//
// Play() runs the clip "AM_UI_GameComplete_Win" on the component's node (the picture drops in,
// overshoots and settles while the screen's panel fades in); at its end OnAnimCallback() is
// called, which calls endCallback if set. Playing again restarts the clip.

#include <functional>
#include <memory>

#include "engine/node.h"
#include "engine/tween.h"

namespace engine {
class CanvasGroup;
}

class UIGameCompleteAnim : public engine::Component {
public:
    static constexpr const char* kClipName = "AM_UI_GameComplete_Win";
    // Timings of the clip.
    static constexpr float kDrop = 0.35f;
    static constexpr float kSettle = 0.15f;
    static constexpr float kPanelFade = 0.3f;
    static constexpr float kStartScale = 1.9f;
    static constexpr float kOvershoot = 0.92f;

    std::function<void()> endCallback;
    // Faded in with the picture (the screen's panel); optional.
    engine::CanvasGroup* fadeGroup = nullptr;

    void Play();
    void Stop();
    bool IsPlaying() const { return clip_ && clip_->IsActive(); }
    // The end-of-clip event.
    void OnAnimCallback();

    // Registers the clip with the named clips (done by the screen's prefab registration).
    static void RegisterClip();

    void OnDestroy() override { Stop(); }

private:
    std::shared_ptr<engine::Tween> clip_;
    std::shared_ptr<engine::Tween> fade_;
};
