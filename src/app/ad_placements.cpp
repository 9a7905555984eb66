#include "app/ad_placements.h"

#include <functional>
#include <utility>

#include "ads/ad_overlay.h"
#include "ads/ad_sdk.h"
#include "ads/game_ad_helper.h"
#include "ads/self_ad_link.h"
#include "ads/self_ad_wrapper.h"
#include "ads/ui_gift_icon.h"
#include "analytics/analytics_manager.h"
#include "analytics/data_remote_config.h"
#include "app/ad_config_setup.h"
#include "app/game_analytics.h"
#include "app/online_services.h"
#include "engine/engine.h"
#include "foundation/kx_log.h"
#include "ui/ui_game_complete.h"
#include "ui/ui_manager.h"
#include "ui/ui_option.h"

namespace app {

namespace {

KX::AdLogicManager* Bootstrap() {
    return KX::AdLogicManager::Exists() ? KX::AdLogicManager::Instance() : nullptr;
}

// A full-window ad of the network takes the back key before anything under it: the key closes
// the ad where its close button is offered (a video closed early earns nothing) and reaches
// nothing else while the ad shows.
bool BackKeyToShownAd() {
    engine::Node* root = engine::Current().Root();
    KX::AdOverlay* overlay = root ? root->GetComponentInChildren<KX::AdOverlay>(true) : nullptr;
    if (!overlay || !overlay->IsShowing()) return false;
    overlay->PressClose();
    return true;
}

void RecommendEvent(const std::string& name, const std::string& id) {
    if (AnalyticsManager::Exists()) AnalyticsManager::Instance()->OnEvent(name + ":" + id);
}

// The gift icon of a screen's panel, made under it on the screen's first showing and placed
// there by `place`; asked to show its ad icon on every call.
void ShowGiftIconOn(engine::Node* panel, const std::function<void(engine::Node*)>& place) {
    KX::AdLogicManager* bootstrap = Bootstrap();
    if (!bootstrap || !bootstrap->SelfAds() || !panel) return;
    auto* icon = panel->GetComponentInChildren<KX::UIGiftIcon>(true);
    if (!icon) {
        KX::AdSdk* sdk = KX::AdSdk::Exists() ? KX::AdSdk::Instance() : nullptr;
        icon = KX::UIGiftIcon::Create(
            panel, KX::GiftIconHooksOf(sdk, bootstrap->SelfAds(), RecommendEvent));
        place(icon->node());
    }
    icon->ShowAdIcon();
}

UIManager* Interface() { return UIManager::Exists() ? UIManager::Instance() : nullptr; }

// The options dialog carries a gift icon at the foot of its panel, in the free space under its
// last button (its top left corner would cover the title bar and the first row), drawn small
// enough that the icon and its badge stay clear of that button.
void ShowOptionsGiftIcon() {
    UIManager* ui = Interface();
    UIOption* view = ui ? ui->GetUIView<UIOption>() : nullptr;
    if (!view) return;
    ShowGiftIconOn(view->uiPanel, [](engine::Node* n) {
        constexpr float kScale = 0.68f, kLift = 56.0f;  // the icon's centre above the edge
        n->anchorMin = n->anchorMax = {0.5f, 0.0f};
        n->localScale = {kScale, kScale};
        n->anchoredPosition = {0.0f, kLift};
    });
}

// The win screen carries it in the lower left corner of its panel, beside the New game button
// (the badges hold the upper corners), at the options' size.
void ShowGameCompleteGiftIcon() {
    UIManager* ui = Interface();
    UIGameComplete* view = ui ? ui->GetUIView<UIGameComplete>() : nullptr;
    if (!view) return;
    ShowGiftIconOn(view->uiPanel, [](engine::Node* n) {
        constexpr float kScale = 0.68f, kInset = 72.0f;  // the icon's centre from the corner
        n->anchorMin = n->anchorMax = {0.0f, 0.0f};
        n->localScale = {kScale, kScale};
        n->anchoredPosition = {kInset, kInset};
    });
}

}  // namespace

void AddAdPlacements(TableAdHooks& ads, const DataRemoteConfig* remoteValues) {
    ads.requestInterstitial = [] { KX::GameAdHelper::ShowSmartInterstitial(); };
    ads.showIntiAfterOption = [remoteValues] {
        return remoteValues ? remoteValues->ShowIntiAfterOption : 0;
    };
    ads.showIntiAfterTheme = [remoteValues] {
        return remoteValues ? remoteValues->ShowIntiAfterTheme : 0;
    };
    ads.showGiftIcon = ShowOptionsGiftIcon;
    ads.showGameCompleteGiftIcon = ShowGameCompleteGiftIcon;
    ads.closeSelfAdDialog = [] {
        if (BackKeyToShownAd()) return true;
        KX::AdLogicManager* bootstrap = Bootstrap();
        return bootstrap && bootstrap->CloseSelfAdDialog();
    };
    // The store pages of the maker's other games open in the desktop's browser.
    ads.storePlatform = UIStorePlatform::Android;
    ads.openUrl = [](const std::string& url) { KX::OpenSelfAdLink(url); };
}

KX::AdLogicServices AdBootstrap(GameAnalytics& analytics, AdConfigSetup* config,
                                OnlineServices* online) {
    KX::AdLogicServices s;
    // The Firebase stand-in is local: available exactly when its configuration says so.
    s.checkFirebase = [available = analytics.services().firebaseAvailable()](
                          std::function<void(bool, const std::string&)> answer) {
        answer(available, available ? "Available" : "UnavailableDisabled");
    };
    s.initAnalytics = [a = &analytics](bool firebaseReady) { a->InitSinks(firebaseReady); };
    if (config)
        s.remoteConfigProviders = [config](bool firebaseReady) {
            return config->Providers(firebaseReady);
        };
    if (online)
        s.initNotifications = [online](KX::NotificationSettingCallback setting) {
            online->Start(std::move(setting));
        };
    // A desktop has none of the maker's phone apps installed.
    s.isPackageInstalled = [](const std::string&) { return false; };
    return s;
}

void InitAdLogic(engine::Node* adCanvas) {
    if (KX::AdLogicManager* bootstrap = Bootstrap())
        bootstrap->Init(adCanvas, 0, OnlineServices::PlayerSetting, false, true);
}

}  // namespace app
