#pragma once
// AdLogicManager: the ad library's start-up in this game, and the one maker of its ad objects.
//
// Init runs once, from the loading cover's SDK step:
//   1. a second call does nothing;
//   2. the library settings ("KXSdk/Settings") are applied (the configuration's provider kind,
//      the log levels) and the packaged test devices read;
//   3. the canvas, the notification callback and the skip flag are kept;
//   4. the orchestration is given the installed-app query;
//   5. the Firebase stand-in is asked whether it is available (FirebaseReady), and once it has
//      answered:
//   6. the analytics sinks start (the Firebase sink only when it is available);
//   7. the ad configuration starts with its providers (the Firebase one only when available);
//   8. unless skipped, the reminder notifications start with the notification callback;
//   9. one frame later the app-open ads take the ad-break overlay, and the orchestration starts
//      on the canvas with OnCreateAdItem as its factory and GetAdBreakItem as its overlay.
//
// OnCreateAdItem makes "own" (the self-promotion wrapper over the campaign store), "is" and
// "ism" (the two adapters of the local ad network); any other name makes nothing.
// GetAdBreakItem answers the host's override when one is installed, else the canvas's child
// "KXAdBreak" (made by Init when the canvas has none). CloseSelfAdDialog closes every
// self-promotion view open under the canvas (the back key asks it first).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/ad_config.h"
#include "ads/ad_sdk.h"
#include "ads/kx_notification_setting.h"
#include "ads/kx_sdk_settings.h"
#include "ads/self_ad_interstitial.h"
#include "foundation/singleton.h"

namespace engine {
class Node;
}
namespace services {
class LocalAdNetwork;
}

namespace KX {

class SelfAd;

// What the start-up works with; a step whose hook is unset is skipped (and logged).
struct AdLogicServices {
    // The network behind "is" and "ism" (shared with the ad objects it makes).
    std::shared_ptr<services::LocalAdNetwork> network;
    // The campaign store behind "own" (not owned) and its view's link opener and events.
    SelfAd* selfAds = nullptr;
    SelfAdViewHooks selfAdView;
    // Answers, now or later on the frame loop, whether the Firebase client is available, with
    // its status text. Unset: available.
    std::function<void(std::function<void(bool available, const std::string& status)>)>
        checkFirebase;
    // Starts the analytics manager with its sinks: GameAnalytics, Firebase (only when
    // `firebaseReady`), Facebook.
    std::function<void(bool firebaseReady)> initAnalytics;
    // The configuration providers in their order: the shipped file, the engine's settings and
    // the hosted configuration (only when `firebaseReady`).
    std::function<AdConfig::Remotes(bool firebaseReady)> remoteConfigProviders;
    // Starts the reminder notifications with the host's setting callback.
    std::function<void(NotificationSettingCallback)> initNotifications;
    // Whether an app of this package id is installed (the forced redirect's query).
    std::function<bool(const std::string& packageId)> isPackageInstalled;
};

class AdLogicManager : public Singleton<AdLogicManager> {
public:
    static constexpr const char* kAdBreakName = "KXAdBreak";

    explicit AdLogicManager(AdLogicServices services = {}) : services_(std::move(services)) {}

    engine::Node* canvasGo = nullptr;
    bool inited = false;
    NotificationSettingCallback notificationSettingCallback;
    bool initSkipNtf = false;
    std::vector<std::string> testDevices;
    // The host's override of the ad-break overlay (this game installs none).
    AdBreakItemCallback adBreakItemCallback;
    // The library settings of the last Init; nullopt when the asset is missing.
    static inline std::optional<KXSdkSettings> settings;

    bool FirebaseReady() const { return firebaseReady_; }
    // True once steps 6 to 8 have run (after the Firebase answer).
    bool ServicesStarted() const { return servicesStarted_; }
    // The campaign store behind "own" (nullptr without one).
    SelfAd* SelfAds() const { return services_.selfAds; }
    const SelfAdViewHooks& SelfAdView() const { return services_.selfAdView; }

    // `delayInitAds` is kept for the call's shape: the orchestration always starts one frame
    // after the Firebase answer.
    void Init(engine::Node* canvas, double delayInitAds,
              NotificationSettingCallback notificationSettingCallback, bool initSkipNtf,
              bool autoShowBanner);
    std::shared_ptr<AdBase> OnCreateAdItem(const std::string& name);
    engine::Node* GetAdBreakItem();
    bool CloseSelfAdDialog();

    // The ad-break overlay the game shows before an interstitial: a shade over the window with
    // a short notice, hidden, as the child "KXAdBreak" of `canvas`.
    static engine::Node* CreateAdBreakItem(engine::Node* canvas);

protected:
    using Singleton<AdLogicManager>::Init;

private:
    void OnFirebaseChecked(bool available, const std::string& status);
    engine::Routine StartAds();

    AdLogicServices services_;
    bool firebaseReady_ = false;
    bool servicesStarted_ = false;
    bool autoShowBanner_ = true;
};

}  // namespace KX
