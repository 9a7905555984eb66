/*
 * Gates interstitial requests on the player's play count. Both entry points take the count from
 * RoundsPlayed and pass it on as the rounds, either to the given ads object or, when that is null,
 * to one shared adapter over AdSdk.
 */
#include "ads/game_ad_helper.h"

#include <optional>

#include "ads/ad_sdk.h"
#include "player/player_manager.h"

namespace KX {

namespace {

class SdkInterstitials : public IPacedInterstitials {
public:
    bool ShowSmartInterstitial(int times, std::function<void()> afterClose) override {
        if (!AdSdk::Exists()) return false;
        return AdSdk::Instance()->ShowSmartInterstitial(times, {}, std::move(afterClose));
    }
};

// The play count when it reaches the rounds before interstitials, else nothing.
std::optional<int> RoundsPlayed() {
    if (!PlayerManager::Exists()) return std::nullopt;
    const int played = PlayerManager::Instance()->PlayTime;
    // The limit itself passes: with 3 rounds configured, 2 games played give nothing and 3 give 3.
    if (played < DataGameOpts::GetIntiAfterRound()) return std::nullopt;
    return played;
}

IPacedInterstitials& Or(IPacedInterstitials* ads) {
    static SdkInterstitials sdk;
    return ads ? *ads : sdk;
}

}  // namespace

void GameAdHelper::ShowSmartInterstitial(IPacedInterstitials* ads) {
    if (const auto played = RoundsPlayed()) Or(ads).ShowSmartInterstitial(*played, nullptr);
}

bool GameAdHelper::ShowSmartInterstitialWithCloseCb(std::function<void()> afterClose,
                                                    IPacedInterstitials* ads) {
    const auto played = RoundsPlayed();
    // Here afterClose is dropped without being called.
    if (!played) return false;
    return Or(ads).ShowSmartInterstitial(*played, std::move(afterClose));
}

}  // namespace KX
