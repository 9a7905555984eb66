#pragma once
// A headless engine with a hand-set wall clock, an in-memory preference store and an ad
// configuration served from a map (AdConfig made ready at once), for the ad library's tests.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ads/ad_base.h"
#include "ads/ad_config.h"
#include "ads/ad_iron_src.h"
#include "ads/ad_sdk.h"
#include "engine/headless.h"
#include "engine/preferences.h"
#include "engine/wall_clock.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/messenger.h"
#include "foundation/msg_type.h"
#include "services/ad_network.h"

namespace adtest {

// Answers the configuration's values from a map; ready from the start.
class MapConfig : public KX::RemoteConfigProvider {
public:
    explicit MapConfig(std::map<std::string, std::string> values) : values_(std::move(values)) {}
    bool Ready() override { return true; }
    KX::RemoteMode GetMode() override { return KX::AdConfig::REMOTECONFIG_MODE; }
    std::string GetValue(const std::string& key) override { return StringValue(key); }
    std::string StringValue(const std::string& key) override {
        auto it = values_.find(key);
        return it == values_.end() ? "" : it->second;
    }
    bool HasKey(const std::string& key) override { return values_.count(key) > 0; }

private:
    std::map<std::string, std::string> values_;
};

// An ad object whose loaded formats the test sets, counting what it is asked to do.
class FakeAd : public KX::AdBase {
public:
    explicit FakeAd(std::string name, bool mediation = false)
        : name_(std::move(name)), mediation_(mediation) {}
    bool interstitial = false, video = false, banner = false;
    int interstitialShows = 0, videoShows = 0, bannerShows = 0, bannerHides = 0, requests = 0;
    std::vector<bool> pauses;

    std::string ToString() const override { return name_; }
    bool IsMediationClass() const override { return mediation_; }
    bool IsInterstitalLoaded() const override { return interstitial; }
    bool IsVideoLoaded() const override { return video; }
    bool IsBannerLoaded() const override { return banner; }
    void OnRequestInterstitial() override { ++requests; }
    void ShowInterstitial() override { ++interstitialShows; }
    void ShowRewardedVideo() override { ++videoShows; }
    void ShowBanner() override { ++bannerShows; }
    void HideBanner() override { ++bannerHides; }
    void OnPause(bool paused) override { pauses.push_back(paused); }
    // Reports as a network's thread would.
    void Report(AdEvent event) { SafeCallback(event); }

private:
    std::string name_;
    bool mediation_;
};

class AdTest : public ::testing::Test {
protected:
    AdTest() {
        Messenger::eventTable.clear();
        engine::SetWallClock(&wall_);
        KXPlayerPrefs::Bind(&prefs_);
    }
    ~AdTest() override {
        head_.reset();
        network_.reset();
        KXPlayerPrefs::Bind(nullptr);
        engine::SetWallClock(nullptr);
        Messenger::eventTable.clear();
    }

    // Makes the configuration ready with these values (group keys to option strings).
    KX::AdConfig* Configure(std::map<std::string, std::string> values) {
        config_ = KX::AdConfig::Create();
        config_->Init({std::make_shared<MapConfig>(std::move(values))});
        EXPECT_TRUE(config_->ready);
        return config_;
    }
    // Starts AdSdk over ad objects made by `factory`; runs the start-up.
    KX::AdSdk* StartSdk(KX::AdCreateAdItemCallback factory, bool autoShowBanner = false) {
        sdk_ = KX::AdSdk::Create();
        sdk_->Init(Head()->Root(), std::move(factory), autoShowBanner);
        head_->Run(2);
        return sdk_;
    }
    // Starts AdSdk over fake ads of these names.
    KX::AdSdk* StartWithFakes(const std::vector<std::string>& names) {
        for (const auto& n : names) fakes_[n] = std::make_shared<FakeAd>(n);
        return StartSdk([this](const std::string& name) -> std::shared_ptr<KX::AdBase> {
            auto it = fakes_.find(name);
            return it == fakes_.end() ? nullptr : it->second;
        });
    }
    // Runs frames until `done` holds (the network's threads answer meanwhile), at most ~5 s of
    // real time; answers whether it held.
    template <class F>
    bool RunUntil(F done, services::LocalAdNetwork* network = nullptr) {
        for (int i = 0; i < 2500; ++i) {
            if (network) network->Flush();
            head_->Run(1);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    engine::HeadlessEngine& Head() { return *head_; }
    // A new engine (and with it no ad library yet), for the next case of a table.
    void Fresh() {
        head_.reset();
        network_.reset();
        fakes_.clear();
        config_ = nullptr;
        sdk_ = nullptr;
        head_ = std::make_unique<engine::HeadlessEngine>();
    }

    // The network the ad objects use (made by MakeNetwork); it outlives the engine.
    services::LocalAdNetwork& MakeNetwork(services::AdNetworkSettings settings,
                                          std::filesystem::path record = {}) {
        network_ =
            std::make_unique<services::LocalAdNetwork>(std::move(settings), std::move(record));
        return *network_;
    }
    std::unique_ptr<services::LocalAdNetwork> network_;
    std::unique_ptr<engine::HeadlessEngine> head_ = std::make_unique<engine::HeadlessEngine>();
    engine::ManualWallClock wall_{{2024, 5, 1, 12, 0, 0}};
    engine::Preferences prefs_;
    KX::AdConfig* config_ = nullptr;
    KX::AdSdk* sdk_ = nullptr;
    std::map<std::string, std::shared_ptr<FakeAd>> fakes_;
};

// A network with no latency, every format filled, and a fixed seed.
inline services::AdNetworkSettings InstantNetwork() {
    services::AdNetworkSettings s;
    for (auto& f : s.formats) {
        f.fillRate = 1.0;
        f.loadLatencyMs = 0;
    }
    s.rewardedSeconds = 15;
    s.interstitialSeconds = 5;
    s.faults.seed = 11;
    return s;
}

}  // namespace adtest
