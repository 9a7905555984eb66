#pragma once
// The house ads of the local ad network, drawn by the game: interstitials, app-open ads and
// rewarded videos as full-window overlays (the house card, a countdown, a close button), and the
// banner strip.
//
// An interstitial or app-open ad can be closed once its countdown has run out. A rewarded video
// can be closed at any time, but only one whose countdown completed has been watched to its end.
// The overlay catches every press, so nothing under it reacts while it is up.
//
// AdOverlay is a component on its own canvas ("AdCanvas", drawn above the interface). It is the
// network's presenter while it lives (it takes itself off in OnDestroy). Every call arrives on
// the frame thread.

#include <functional>
#include <memory>
#include <string>

#include "engine/node.h"
#include "services/ad_network.h"

namespace engine {
class Canvas;
class Text;
}  // namespace engine

namespace KX {

class AdOverlay : public engine::Component, public services::AdPresenter {
public:
    static constexpr const char* kCanvasName = "AdCanvas";
    static constexpr int kCanvasSortOrder = 50;
    static constexpr const char* kCardSprite = "Ad-HouseCard";
    static constexpr const char* kBannerSprite = "Ad-HouseBanner";
    // The banner strip's height in reference pixels.
    static constexpr float kBannerHeight = 100.0f;

    // Makes the canvas and the overlay on the current engine and installs it on `network`.
    static AdOverlay* Create(services::LocalAdNetwork* network, engine::Vec2 referenceResolution);

    services::LocalAdNetwork* network = nullptr;
    // Keeps the network alive as long as this overlay (when the host shares it).
    std::shared_ptr<services::LocalAdNetwork> networkOwner;
    // Told whenever the banner strip appears or goes (its height in reference pixels, 0 gone).
    std::function<void(float height)> bannerInsetChanged;

    void Present(const services::AdPresentation& ad,
                 std::function<void(services::AdPresentationResult)> done) override;
    void SetBannerVisible(bool visible, bool top) override;

    // What is on screen (for the game and for tests).
    bool IsShowing() const { return full_ != nullptr; }
    bool IsBannerVisible() const { return banner_ && banner_->activeSelf(); }
    engine::Node* FullScreen() const { return full_; }
    engine::Node* Banner() const { return banner_; }
    double RemainingSeconds() const;
    // Presses the close button (what a tap on it does); false while it is not offered.
    bool PressClose();

    void Update(float dt) override;
    void OnDestroy() override;

private:
    void Build(const services::AdPresentation& ad);
    void Finish();
    void Refresh();

    engine::Node* full_ = nullptr;
    engine::Node* banner_ = nullptr;
    engine::Node* closeButton_ = nullptr;
    engine::Text* countdown_ = nullptr;
    services::AdPresentation current_;
    std::function<void(services::AdPresentationResult)> done_;
    double elapsed_ = 0;
    bool clicked_ = false;
};

}  // namespace KX
