#pragma once
// GameAdHelper: the game's gate for interstitials. No interstitial is asked for while the player
// has played fewer games than the configured rounds before the first one ("inti_after_round" of
// player data, 1 when unset); past that, the ad library's own pacing decides, with the play
// count as the rounds.

#include <functional>

namespace KX {

// The paced interstitial of the ad library (AdSdk), as the gate needs it.
class IPacedInterstitials {
public:
    virtual ~IPacedInterstitials() = default;
    virtual bool ShowSmartInterstitial(int times, std::function<void()> afterClose) = 0;
};

class GameAdHelper {
public:
    // `ads` defaults to the ad library's AdSdk (nothing is asked when there is none).
    static void ShowSmartInterstitial(IPacedInterstitials* ads = nullptr);
    // False without asking while the play count is below the rounds: the caller then runs its
    // continuation itself; true leaves it to `afterClose`.
    static bool ShowSmartInterstitialWithCloseCb(std::function<void()> afterClose,
                                                 IPacedInterstitials* ads = nullptr);
};

}  // namespace KX
