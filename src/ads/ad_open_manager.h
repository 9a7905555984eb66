#pragma once
// AdOpenManager: full-screen app-open ads when the player comes back, for the resume mode 3 of
// the configuration. It starts on the first mediation_inited event, reads the unit id and the
// overlay delay ("openad_id": admob, delay), installs its show callback into AdSdk and keeps
// one ad loaded from the local ad network's app-open format. AdSdk decides when a resume ad is
// due and calls the callback; the manager shows the ad-break overlay for the configured delay,
// then the ad if one is loaded and none is on screen.
//
// The network's answers arrive on its threads and are handed to the frame thread through
// AdSdk's queue; each show's events count once.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "engine/routine.h"
#include "foundation/singleton.h"
#include "services/ad_network.h"

namespace engine {
class Node;
}

namespace KX {

class AdBase;

class AdOpenManager : public Singleton<AdOpenManager> {
public:
    static constexpr double kResumeHoldSeconds = 3.0;

    explicit AdOpenManager(services::LocalAdNetwork* network = nullptr) : network_(network) {}
    ~AdOpenManager() override;

    std::function<bool()> checkShowCallback;
    std::string adUnitId;
    int64_t ad = 0;  // the load id of the loaded ad; 0: none
    bool isShowingAd = false;
    engine::Node* adBreak = nullptr;
    bool initRemoteConfig = false;
    double showAdDelay = 0;
    bool ready = false;
    // The ad-break overlay (the ad bootstrap's) and the analytics report of each step.
    std::function<engine::Node*()> adBreakItem;
    std::function<void(const std::string& event)> reportAnalyticsEvent;
    // Keeps the network alive as long as this manager (when the host shares it).
    std::shared_ptr<services::LocalAdNetwork> networkOwner;

    void AdOpenShowCallback();
    void ShowAdIfAvailable();
    void LoadAd();
    void ShowAdBreak(bool show);

protected:
    void Init() override;

private:
    void OnMediationInited();
    void OnNetworkEvent(const services::AdNetworkEvent& e);
    void OnLoadAnswer(const services::AdNetworkEvent& e);
    void OnShowEvent(const services::AdNetworkEvent& e);
    void Step(const char* step);
    void HoldResume();
    engine::Routine ShowRoutine();

    services::LocalAdNetwork* network_;
    int listener_ = 0;
    int64_t pendingLoad_ = 0;
    std::set<std::pair<int64_t, int>> seen_;
};

}  // namespace KX
