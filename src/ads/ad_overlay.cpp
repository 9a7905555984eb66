/*
 * Draws the network's full-window ads and its banner strip as engine nodes. Present keeps the
 * completion callback and builds the node tree; Update then counts time, and Refresh derives the
 * layout, the countdown, the close button and the progress bar from it. Finish tears the tree down
 * and hands over the result, whether the close button or the overlay's destruction ended the show.
 * The banner strip is separate: it is made once, then moved, shown or hidden.
 */
#include "ads/ad_overlay.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/components.h"
#include "engine/engine.h"
#include "foundation/kx_log.h"
#include "play/table_scene.h"
#include "ui/ui_widgets.h"

namespace KX {

namespace {

// The last number is the alpha: 224 of 255 leaves about 12% of the game visible behind the ad.
constexpr engine::Color kShade = engine::Color::FromRGBA8(8, 12, 16, 224);
constexpr engine::Color kCardFallback = engine::Color::FromRGBA8(28, 96, 160);
constexpr engine::Color kBannerBack = engine::Color::FromRGBA8(16, 22, 30);
constexpr engine::Color kTrack = engine::Color::FromRGBA8(255, 255, 255, 60);
constexpr engine::Color kFill = engine::Color::FromRGBA8(242, 196, 72);
constexpr float kCorner = 64.0f;  // distance of the corner controls from the edges
constexpr float kCloseSize = 96.0f;
constexpr float kBadgeSize = 84.0f;
constexpr float kProgressHeight = 14.0f;

// Both anchors sit on one point, so the node keeps its given size in any window and the offset
// counts from that point. With anchor {1, 1}, the top right, negative offsets lead left and down
// into the window.
engine::Node* Corner(engine::Node* parent, const char* name, engine::Vec2 anchor,
                     engine::Vec2 offset, engine::Vec2 size) {
    engine::Node* n = parent->AddChild(name);
    n->anchorMin = n->anchorMax = anchor;
    n->anchoredPosition = offset;
    n->SetSize(size);
    return n;
}

}  // namespace

AdOverlay* AdOverlay::Create(services::LocalAdNetwork* network, engine::Vec2 referenceResolution) {
    engine::Engine& eng = engine::Current();
    engine::Canvas* canvas =
        eng.CreateCanvas(kCanvasName, referenceResolution, 0.5f, kCanvasSortOrder);
    engine::Node* root = canvas->node()->AddChild("AdOverlay");
    ui::Stretch(root);
    auto* overlay = root->AddComponent<AdOverlay>();
    overlay->network = network;
    if (network) network->SetPresenter(overlay);
    return overlay;
}

void AdOverlay::OnDestroy() {
    // The overlay leaves the network first, so no new show is given to it while the last one is
    // being ended.
    if (network) network->SetPresenter(nullptr);
    // A show still up when the game ends was not watched to its end.
    if (done_) Finish();
}

void AdOverlay::Present(const services::AdPresentation& ad,
                        std::function<void(services::AdPresentationResult)> done) {
    if (full_) {
        // One full-window ad at a time: the second one is not shown.
        KXLog::Warning("[KX.AdOverlay] an ad is already on screen; show {} refused", ad.showId);
        if (done) done({false, false, false});
        return;
    }
    // Time and click start afresh for each show; values left from the last one would give a false
    // result.
    current_ = ad;
    done_ = std::move(done);
    elapsed_ = 0;
    clicked_ = false;
    // Build sets the pointers that Refresh uses unchecked, so it has to come first. Refresh then
    // gives the ad its layout at once instead of at the next Update.
    Build(ad);
    Refresh();
}

// Refresh finds "HouseCard", "Progress" and "Fill" by these names, so a rename here has to be made
// there too. full_ doubles as the mark that an ad is up.
void AdOverlay::Build(const services::AdPresentation& ad) {
    full_ = node()->AddChild("AdFullScreen");
    ui::Stretch(full_);
    full_->AddComponent<engine::Image>()->color = kShade;
    full_->AddComponent<TouchSwallow>();

    const bool rewarded = ad.format == services::AdFormat::RewardedVideo;
    engine::Node* card = full_->AddChild("HouseCard");
    ui::AddImage(card, kCardSprite, kCardFallback)->preserveAspect = true;
    // A tap on the card is just noted; the ad stays up and Finish reports the click.
    card->AddComponent<engine::Button>()->onClick.AddListener([this] { clicked_ = true; });

    // "AD" in the top left corner; a video badge beside it for a rewarded video.
    engine::Node* tag = Corner(full_, "AdTag", {0, 1}, {kCorner + 10, -kCorner}, {96, 52});
    tag->AddComponent<engine::Image>()->color = engine::Color::FromRGBA8(242, 196, 72);
    engine::Text* tagText =
        ui::MakeLabel(tag, "Label", "AD", {96, 52}, 30, ui::palette::kDarkLabel);
    tagText->bold = true;
    if (rewarded) {
        engine::Node* badge = Corner(full_, "VideoBadge", {0, 1}, {kCorner + 120, -kCorner},
                                     {kBadgeSize, kBadgeSize});
        ui::AddImage(badge, "Badge-Video", engine::Color::FromRGBA8(229, 50, 45));
    }

    // The x offset is -64 - 96 - 24 = -184. The close button sits at -64, so the disc is 120
    // further left and clears the button's width of 96.
    engine::Node* count =
        Corner(full_, "Countdown", {1, 1}, {-kCorner - kCloseSize - 24, -kCorner}, {90, 90});
    ui::AddImage(count, "Disc", engine::Color::FromRGBA8(0, 0, 0, 150));
    countdown_ = ui::MakeLabel(count, "Label", "", {90, 90}, 40);
    countdown_->bold = true;

    closeButton_ =
        Corner(full_, "CloseButton", {1, 1}, {-kCorner, -kCorner}, {kCloseSize, kCloseSize});
    ui::AddImage(closeButton_, "Button-Close", ui::palette::kCloseButton);
    closeButton_->AddComponent<engine::Button>()->onClick.AddListener([this] { PressClose(); });

    // How much of the video has run, under the card.
    engine::Node* track = full_->AddChild("Progress");
    track->AddComponent<engine::Image>()->color = kTrack;
    engine::Node* fill = track->AddChild("Fill");
    ui::Stretch(fill);
    fill->AddComponent<engine::Image>()->color = kFill;
    fill->anchorMax = {0, 1};
}

double AdOverlay::RemainingSeconds() const {
    // Clamped at 0 once the time is over: a 5 second ad gives 1.8 after 3.2 seconds and 0 after 6.
    return full_ ? std::max(0.0, current_.seconds - elapsed_) : 0.0;
}

void AdOverlay::Refresh() {
    if (!full_) return;
    // The card takes most of the window, whatever its shape.
    const engine::Vec2 size = full_->RectSize();
    // While the node has no size yet, a portrait window of 720 by 1280 is assumed.
    const float W = size.x > 0 ? size.x : 720.0f, H = size.y > 0 ? size.y : 1280.0f;
    // The card is 3:4, limited by 66% of the height or 80% of the width. At 720 by 1280 the limits
    // are 844.8 and 768, so it is 576 by 768; at 1280 by 720 the height decides and it is 356.4 by
    // 475.2.
    const float cardH = std::min(H * 0.66f, W * 0.8f * 4.0f / 3.0f);
    const float cardW = cardH * 0.75f;
    engine::Node* card = full_->Find("HouseCard");
    card->SetSize({cardW, cardH});
    card->anchoredPosition = {0, 0};
    engine::Node* track = full_->Find("Progress");
    track->SetSize({cardW, kProgressHeight});
    track->anchoredPosition = {0, -cardH * 0.5f - 36.0f};

    const double remaining = RemainingSeconds();
    // Rounded up, so 1.8 seconds left reads "2" and "1" stays until the time is over. Then the
    // whole disc is hidden.
    countdown_->text = remaining > 0 ? std::to_string(static_cast<int>(std::ceil(remaining))) : "";
    countdown_->node()->parent()->SetActive(remaining > 0);
    const bool rewarded = current_.format == services::AdFormat::RewardedVideo;
    // A rewarded video may be left at any time (and gives nothing then); the others once run.
    closeButton_->SetActive(rewarded || remaining <= 0);
    // An ad without a length counts as complete, which also avoids dividing by zero.
    const float progress = current_.seconds > 0
                               ? static_cast<float>(std::min(1.0, elapsed_ / current_.seconds))
                               : 1.0f;
    // The bar grows from the left as the countdown runs.
    engine::Node* fill = track->Find("Fill");
    fill->anchorMax = {progress, 1};
    fill->pivot = {0, 0.5f};
}

void AdOverlay::Update(float dt) {
    if (!full_) return;
    elapsed_ += dt;
    Refresh();
}

bool AdOverlay::PressClose() {
    // The button's own handler comes through here too, so a press before the button is offered
    // ends nothing.
    if (!full_ || !closeButton_->activeSelf()) return false;
    Finish();
    return true;
}

void AdOverlay::Finish() {
    // The result is taken while the show's values still stand, before the nodes go.
    services::AdPresentationResult result;
    result.shown = true;
    result.ranToEnd = elapsed_ >= current_.seconds;
    result.clicked = clicked_;
    if (full_) engine::Destroy(full_);
    full_ = nullptr;
    closeButton_ = nullptr;
    countdown_ = nullptr;
    // done_ is emptied before the call and full_ is already null, so the callback may present the
    // next ad at once, and a later OnDestroy does not report this show again.
    if (auto done = std::exchange(done_, nullptr)) done(result);
}

void AdOverlay::SetBannerVisible(bool visible, bool top) {
    if (!banner_) {
        banner_ = node()->AddChild("AdBanner");
        auto* back = banner_->AddComponent<engine::Image>();
        back->color = kBannerBack;
        engine::Node* picture = banner_->AddChild("HouseBanner");
        picture->SetSize({640, kBannerHeight});
        ui::AddImage(picture, kBannerSprite, kCardFallback)->preserveAspect = true;
        // The new strip starts hidden, so a first call that shows it counts as a change and
        // reports 100, while a first call that hides it reports nothing.
        banner_->SetActive(false);
    }
    // The strip spans the window's width at the top or bottom edge; anchors and pivot move
    // together, so it lies inside the window at either one.
    banner_->anchorMin = {0, top ? 1.0f : 0.0f};
    banner_->anchorMax = {1, top ? 1.0f : 0.0f};
    banner_->pivot = {0.5f, top ? 1.0f : 0.0f};
    banner_->sizeDelta = {0, kBannerHeight};
    banner_->anchoredPosition = {0, 0};
    const bool was = banner_->activeSelf();
    banner_->SetActive(visible);
    // A full-window ad that is up stays above the strip.
    if (full_) full_->SetAsLastSibling();
    // Told on appearing and going alone; a visible strip moved between top and bottom is not
    // reported.
    if (was != visible && bannerInsetChanged) bannerInsetChanged(visible ? kBannerHeight : 0.0f);
}

}  // namespace KX
