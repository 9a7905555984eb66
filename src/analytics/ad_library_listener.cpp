/*
 * Translates bus notices into bridge calls with plain names and values, so the bridge receives no
 * ad library types here.
 */
#include "analytics/ad_library_listener.h"

#include "ads/ad_base.h"
#include "ads/ad_types.h"
#include "analytics/game_analytics_bridge.h"
#include "foundation/messenger.h"
#include "foundation/msg_type.h"
#include "services/ad_network.h"

// Takes an int so that callers need not know the enum; values without a case fall to the default.
// The results are string literals and stay valid for the whole run.
const char* AdSdkErrorName(int error) {
    switch (static_cast<KX::AdSdkError>(error)) {
        case KX::AdSdkError::fetch_remoteconfig_error: return "fetch_remoteconfig_error";
        case KX::AdSdkError::interstitial_show_nofill: return "interstitial_show_nofill";
        case KX::AdSdkError::rewardvideo_show_nofill: return "rewardvideo_show_nofill";
        case KX::AdSdkError::rewardinti_show_nofill: return "rewardinti_show_nofill";
        default: return "undefine";
    }
}

void ListenToAdLibrary(GameAnalyticsBridge& bridge) {
    // The listeners capture this pointer by value, not the reference parameter.
    GameAnalyticsBridge* b = &bridge;
    Messenger::AddListener<KX::AdBase*, KX::AdBase::AdEvent>(
        KX::MessengerNames::MESSAGE_ADSDK_EVENT, [b](KX::AdBase* ad, KX::AdBase::AdEvent event) {
            // A notice without an ad object is still reported, with an empty network name.
            b->OnAdSdkEvent(KX::AdBase::EventName(event), ad ? ad->ToString() : std::string());
        });
    Messenger::AddListener<KX::AdSdkError>(
        KX::MessengerNames::MESSAGE_ADSDK_ERROR_EVENT,
        [b](KX::AdSdkError error) { b->OnAdSdkError(AdSdkErrorName(static_cast<int>(error))); });
    Messenger::AddListener<services::ImpressionData>(
        KX::MessengerNames::Msg_AdIronSrc_ImpressionSuccess, [b](services::ImpressionData data) {
            b->OnImpression(data.revenue, data.adNetwork, data.adUnit, data.placement);
        });
}
