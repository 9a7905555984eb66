#include "ads/self_ad_interstitial.h"

#include <SDL_thread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include "ads/asset_downloader.h"
#include "ads/self_ad_link.h"
#include "engine/components.h"
#include "engine/engine.h"
#include "engine/png.h"
#include "presentation/i18n_manager.h"
#include "ui/ui_widgets.h"

namespace KX {

namespace fs = std::filesystem;

namespace {

constexpr engine::Color kBackdrop = engine::Color::FromRGBA8(8, 12, 10, 225);
constexpr engine::Color kTag = engine::Color::FromRGBA8(242, 196, 72);
// Reference pixels kept free around the picture, and the close button's size and inset.
constexpr float kMargin = 36.0f;
constexpr float kCloseSize = 76.0f;
constexpr float kCloseInset = 18.0f;
constexpr engine::Vec2 kTagSize{64.0f, 34.0f};

// A text drawn over a picture that carries none: its box as fractions of the picture (from
// the bottom left), its size as a fraction of the picture's height in a portrait window and in
// a landscape one (where the portrait picture is drawn about half as tall, and the texts would
// be too small to read at the portrait share), and its look.
struct PictureText {
    const char* name;
    engine::Vec2 min, max;
    float size, landscapeSize;
    engine::Color color;
    bool bold;
    bool wrap;
};
constexpr engine::Color kDarkInk = engine::Color::FromRGBA8(40, 48, 58);
const PictureText kPictureTexts[] = {
    {"Title", {0.08f, 0.82f}, {0.92f, 0.94f}, 0.075f, 0.075f, engine::Color::White(), true, false},
    // Down to just above the cards, so a tagline drawn larger may take two lines.
    {"Desc",
     {0.08f, 0.715f},
     {0.92f, 0.835f},
     0.03f,
     0.042f,
     engine::Color::FromRGBA8(255, 255, 255, 230),
     false,
     true},
    // On the button the picture draws near its foot.
    {"Action", {0.22f, 0.118f}, {0.78f, 0.197f}, 0.036f, 0.046f, kDarkInk, true, false},
};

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

    std::vector<engine::Text*> texts;
    for (const PictureText& spec : kPictureTexts) {
        engine::Text* text = ui::MakeLabel(pictureNode, spec.name, "", {}, 28, spec.color);
        engine::Node* n = text->node();
        n->anchorMin = spec.min;
        n->anchorMax = spec.max;
        n->sizeDelta = {0.0f, 0.0f};
        text->bold = spec.bold;
        text->wrap = spec.wrap;  // a line that does not wrap is drawn smaller to fit
        // A text that may wrap hangs from the top of its box: its first line stays under the
        // title, and a second one goes below.
        if (spec.wrap) text->alignment = engine::TextAnchor::UpperCenter;
        n->SetActive(false);
        texts.push_back(text);
    }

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
    view->titleText = texts[0];
    view->descText = texts[1];
    view->actionText = texts[2];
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
    std::string bytes = AssetDownloader::ReadPicture(path);
    for (size_t i = 0; bytes.empty() && i < shown->assetsPortrait.size(); ++i) {
        const SelfAdAssetPtr& asset = shown->assetsPortrait[i];
        if (!asset || !asset->isLoaded || asset->assetUrl == path) continue;
        path = asset->assetUrl;
        bytes = AssetDownloader::ReadPicture(path);
    }
    if (bytes.empty()) {
        log_.Warning("SelfAdInterstitial: no picture of {} can be shown", shown->id);
        return false;
    }
    campaign = shown;
    tracking = trackingName;
    picturePath = path;
    onClosed_ = std::move(onClosed);
    picture->sprite = nullptr;
    picture->node()->SetActive(false);
    ShowTexts();
    node()->SetActive(true);
    node()->SetAsLastSibling();
    engine::Current().Routines().Start(ShowPicture(++shows_, std::move(bytes), path), node());
    return true;
}

namespace {

// A decode running on its own thread (the future lives on the heap, outside the routine's
// frame).
struct Decode {
    std::future<std::shared_ptr<engine::Texture>> texture;
};

std::shared_ptr<Decode> StartDecode(std::string bytes) {
    auto decode = std::make_shared<Decode>();
    std::promise<std::shared_ptr<engine::Texture>> promise;
    decode->texture = promise.get_future();
    std::thread([promise = std::move(promise), bytes = std::move(bytes)]() mutable {
        std::shared_ptr<engine::Texture> texture = engine::DecodeTexture(bytes);
        // SDL keeps a failed decode's error text per thread; this thread is not SDL's own.
        SDL_TLSCleanup();
        promise.set_value(std::move(texture));
    }).detach();
    return decode;
}

std::function<bool()> Decoded(std::shared_ptr<Decode> decode) {
    return [decode] {
        return decode->texture.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
}

}  // namespace

engine::Routine SelfAdInterstitial::ShowPicture(uint64_t show, std::string bytes,
                                                std::string path) {
    // Decoding a full-window picture takes several milliseconds: off the frame loop.
    std::shared_ptr<Decode> decode = StartDecode(std::move(bytes));
    co_await engine::WaitUntil(Decoded(decode));
    std::shared_ptr<engine::Texture> texture = decode->texture.get();
    if (show != shows_ || !IsShowing()) co_return;  // closed or shown again meanwhile
    auto sprite = engine::WholeSprite(std::move(texture), fs::path(path).filename().string());
    if (!sprite) {
        log_.Warning("SelfAdInterstitial: {} could not be decoded", path);
        Close();
        co_return;
    }
    picture->sprite = std::move(sprite);
    picture->node()->SetActive(true);
    Layout();
}

void SelfAdInterstitial::ShowTexts() {
    const std::string language =
        I18NManager::Exists() ? I18NManager::LanguageTag(I18NManager::Instance()->GetLanguage())
                              : std::string("en");
    const bool draw = campaign && !campaign->textOnPicture;
    const SelfAdTexts texts = campaign ? campaign->TextsFor(language) : SelfAdTexts{};
    const std::pair<engine::Text*, const std::string*> labels[] = {
        {titleText, &texts.title}, {descText, &texts.desc}, {actionText, &texts.action}};
    for (auto [label, value] : labels) {
        if (!label) continue;
        label->text = *value;
        label->language = language;
        label->node()->SetActive(draw && !value->empty());
    }
}

bool SelfAdInterstitial::IsPictureShown() const {
    return IsShowing() && picture->node()->activeSelf() && picture->sprite != nullptr;
}

void SelfAdInterstitial::Layout() {
    if (!picture || !picture->sprite) return;
    const engine::Vec2 area = node()->RectSize();
    const engine::Vec2 size = picture->sprite->size();
    if (size.x <= 0 || size.y <= 0) return;
    // The picture as large as fits between the margins, keeping its shape.
    const float scale = std::min((area.x - 2 * kMargin) / size.x, (area.y - 2 * kMargin) / size.y);
    picture->node()->SetSize({size.x * scale, size.y * scale});
    // The drawn texts grow with the picture.
    const bool landscape = area.x > area.y;
    engine::Text* const labels[] = {titleText, descText, actionText};
    for (size_t i = 0; i < std::size(labels); ++i) {
        engine::Text* label = labels[i];
        if (!label) continue;
        const float share = landscape ? kPictureTexts[i].landscapeSize : kPictureTexts[i].size;
        label->fontSize = std::max(1, static_cast<int>(std::lround(share * size.y * scale)));
        label->minFontSize = std::max(1, label->fontSize * 6 / 10);
    }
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
