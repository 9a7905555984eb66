#include "ads/self_ad_interstitial.h"

#include <algorithm>
#include <utility>

#include "ads/asset_downloader.h"
#include "ads/self_ad_link.h"
#include "engine/components.h"
#include "ui/ui_widgets.h"

namespace KX {

namespace {

constexpr engine::Color kBackdrop = engine::Color::FromRGBA8(8, 12, 10, 225);
constexpr engine::Color kTag = engine::Color::FromRGBA8(242, 196, 72);
// Reference pixels kept free around the picture, and the close button's size and inset.
constexpr float kMargin = 36.0f;
constexpr float kCloseSize = 76.0f;
constexpr float kCloseInset = 18.0f;
constexpr engine::Vec2 kTagSize{64.0f, 34.0f};

}  // namespace

SelfAdInterstitial* SelfAdInterstitial::Create(engine::Node* canvas, SelfAdViewHooks hooks) {
    engine::Node* root = canvas->AddChild(kNodeName);
    ui::Stretch(root);
    auto* backdrop = root->AddComponent<engine::Image>();
    backdrop->color = kBackdrop;  // takes the pointer, so nothing under the ad is touched

    engine::Node* pictureNode = root->AddChild("Picture");
    auto* picture = pictureNode->AddComponent<engine::Image>();
    picture->preserveAspect = true;
    auto* click = pictureNode->AddComponent<engine::Button>();

    engine::Node* tag = pictureNode->AddChild("AdTag");
    tag->anchorMin = tag->anchorMax = tag->pivot = {0.0f, 1.0f};
    tag->SetSize(kTagSize);
    tag->anchoredPosition = {12.0f, -12.0f};
    tag->AddComponent<engine::Image>()->color = kTag;
    engine::Text* tagText =
        ui::MakeLabel(tag, "Label", "Ad", kTagSize, 22, ui::palette::kDarkLabel);
    tagText->bold = true;

    const bool drawnClose = ui::LoadUISprite("Button-Close") != nullptr;
    engine::Button* close = ui::MakeButton(root, "CloseButton", drawnClose ? "" : "X",
                                           {kCloseSize, kCloseSize}, {}, "Button-Close");
    engine::Node* closeNode = close->node();
    closeNode->anchorMin = closeNode->anchorMax = closeNode->pivot = {1.0f, 1.0f};
    closeNode->anchoredPosition = {-kCloseInset, -kCloseInset};

    auto* view = root->AddComponent<SelfAdInterstitial>();
    view->hooks_ = std::move(hooks);
    view->picture = picture;
    view->clickArea = click;
    view->closeButton = close;
    view->adTag = tag;
    click->onClick.AddListener([view] { view->OnAdClick(); });
    close->onClick.AddListener([view] { view->Close(); });
    root->SetActive(false);
    return view;
}

bool SelfAdInterstitial::Show(const SelfAdCampaignPtr& shown, const std::string& trackingName,
                              std::function<void()> onClosed) {
    if (!shown) return false;
    // A random loaded picture; should its file no longer be whole, any other loaded one.
    std::string path = shown->GetInterstitial(true);
    auto sprite = AssetDownloader::LoadPicture(path);
    for (size_t i = 0; !sprite && i < shown->assetsPortrait.size(); ++i) {
        const SelfAdAssetPtr& asset = shown->assetsPortrait[i];
        if (!asset || !asset->isLoaded || asset->assetUrl == path) continue;
        path = asset->assetUrl;
        sprite = AssetDownloader::LoadPicture(path);
    }
    if (!sprite) {
        log_.Warning("SelfAdInterstitial: no picture of {} can be shown", shown->id);
        return false;
    }
    campaign = shown;
    tracking = trackingName;
    picturePath = path;
    onClosed_ = std::move(onClosed);
    picture->sprite = std::move(sprite);
    node()->SetActive(true);
    node()->SetAsLastSibling();
    Layout();
    return true;
}

void SelfAdInterstitial::Layout() {
    if (!picture || !picture->sprite) return;
    const engine::Vec2 area = node()->RectSize();
    const engine::Vec2 size = picture->sprite->size();
    if (size.x <= 0 || size.y <= 0) return;
    // The picture as large as fits between the margins, keeping its shape.
    const float scale = std::min((area.x - 2 * kMargin) / size.x, (area.y - 2 * kMargin) / size.y);
    picture->node()->SetSize({size.x * scale, size.y * scale});
}

bool SelfAdInterstitial::IsShowing() const { return node()->activeSelf(); }

bool SelfAdInterstitial::Close() {
    if (!IsShowing()) return false;
    node()->SetActive(false);
    picture->sprite = nullptr;
    auto closed = std::move(onClosed_);
    onClosed_ = nullptr;
    if (closed) closed();
    return true;
}

void SelfAdInterstitial::OnAdClick() {
    if (!campaign || !IsShowing()) return;
    const SelfAdCampaignPtr clicked = campaign;
    if (hooks_.recommendEvent) hooks_.recommendEvent(kClickEvent, clicked->id);
    log_.Debug("OnAdClick : {}", clicked->url);
    if (hooks_.openUrl) hooks_.openUrl(clicked->url);
    else OpenSelfAdLink(clicked->url);
    Close();
}

}  // namespace KX
