#pragma once
// SelfAdInterstitial: the full-window view of a self-promotion interstitial ("KXAdsWindow").
//
// It covers the window with a dark backdrop that takes every pointer, shows one loaded picture
// of the campaign fitted into the window (its file is read and checked whole when the view
// opens, decoded on a worker thread, and the picture appears once decoded; one that does not
// decode closes the view), over a picture that carries no texts the campaign's title,
// description and call to action in the player's language, a small "Ad" tag, a close button in the corner and the picture itself as the
// click area. A click reports "AD_RECOMMEND_INTERSTITIAL" with the campaign id, opens the
// campaign's store link and closes the view. Closing (button, click or Close()) hides the view
// and calls the show's close callback once.

#include <cstdint>
#include <functional>
#include <string>

#include "ads/self_ad.h"
#include "engine/node.h"
#include "engine/routine.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace KX {

struct SelfAdViewHooks {
    // Opens a store link; the default starts xdg-open (OpenSelfAdLink).
    std::function<bool(const std::string& url)> openUrl;
    // A recommend event ("AD_RECOMMEND_INTERSTITIAL", "AD_RECOMMEND_ICON") with the campaign id.
    std::function<void(const std::string& name, const std::string& id)> recommendEvent;
};

class SelfAdInterstitial : public engine::Component {
public:
    static constexpr const char* kNodeName = "KXAdsWindow";
    static constexpr const char* kClickEvent = "AD_RECOMMEND_INTERSTITIAL";

    // Builds the view (hidden) as a stretched child of `canvas`.
    static SelfAdInterstitial* Create(engine::Node* canvas, SelfAdViewHooks hooks);

    // Shows a random loaded picture of the campaign (another loaded one when that file is no
    // longer whole). False (and `onClosed` not kept) when the campaign has no picture that can
    // be shown.
    bool Show(const SelfAdCampaignPtr& campaign, const std::string& tracking,
              std::function<void()> onClosed);
    // Closes the view when it shows; answers whether it did.
    bool Close();
    bool IsShowing() const;
    // The view shows and its picture has been decoded and is on screen.
    bool IsPictureShown() const;
    void OnAdClick();
    // Fits the picture to the window again (the window may have turned).
    void LateUpdate(float dt) override { Layout(); }

    SelfAdCampaignPtr campaign;
    std::string tracking;
    std::string picturePath;
    engine::Image* picture = nullptr;
    engine::Button* clickArea = nullptr;
    engine::Button* closeButton = nullptr;
    engine::Node* adTag = nullptr;
    // The campaign's texts in the player's language, drawn over a picture that carries none
    // (hidden otherwise).
    engine::Text* titleText = nullptr;
    engine::Text* descText = nullptr;
    engine::Text* actionText = nullptr;

private:
    void Layout();
    void ShowTexts();
    engine::Routine ShowPicture(uint64_t show, std::string bytes, std::string path);

    SelfAdViewHooks hooks_;
    std::function<void()> onClosed_;
    uint64_t shows_ = 0;
    KXLogger log_{"KX.SelfAd"};
};

}  // namespace KX
