#pragma once
// Named animation clips and the component that plays them.
//
// A clip is a small tween sequence built for a target node and registered by name; the box
// clips of the pop-ups ("AM_UI_MessageBox_OP", "AM_UI_MessageBox_Close", "AM_UI_TipBox_OP",
// "AM_UI_TipBox_Close") and the loading cover's logo clip ("AM_UI_Loading_Logo") are built in.
// Playing a clip that is not registered logs a warning and ends at once, so nothing waits for
// an end event that would never come.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/node.h"
#include "engine/tween.h"

namespace ui {

using ClipFactory = std::function<std::shared_ptr<engine::Tween>(engine::Node* target)>;

class AnimClips {
public:
    static constexpr const char* MessageBoxOpen = "AM_UI_MessageBox_OP";
    static constexpr const char* MessageBoxClose = "AM_UI_MessageBox_Close";
    static constexpr const char* TipBoxOpen = "AM_UI_TipBox_OP";
    static constexpr const char* TipBoxClose = "AM_UI_TipBox_Close";
    static constexpr const char* LoadingLogo = "AM_UI_Loading_Logo";

    // Replaces a clip of the same name.
    static void Register(std::string name, ClipFactory factory);
    static bool Has(std::string_view name);
    // Starts the clip on `target`; onEnd runs once when it ends (at once for an unknown clip,
    // which answers nullptr).
    static std::shared_ptr<engine::Tween> Play(std::string_view name, engine::Node* target,
                                               std::function<void()> onEnd = {});
};

}  // namespace ui

// Plays clips on its node and reports their end: the end-of-clip event of the views' and the
// loading cover's animations.
class UIAnimation : public engine::Component {
public:
    // Raised when a clip played by Play() reaches its end (not when it is stopped).
    std::function<void()> onAnimEnd;

    void Play(std::string_view clipName);
    void Stop();
    bool IsPlaying() const { return current_ && current_->IsActive(); }
    void OnDestroy() override { Stop(); }

private:
    std::shared_ptr<engine::Tween> current_;
};
