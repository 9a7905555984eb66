// Cost of the ad layer on a frame of a settled mid-game table: the same headless frame without
// the ad layer, with it idle (banner strip up, networks loaded), with a house interstitial on
// screen (its countdown running), and with eight ad events arriving from another thread for
// every frame (the locked queue drained by the frame).
// Run: build/bench/bench/ad_frame_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "ads/ad_config.h"
#include "ads/ad_iron_src.h"
#include "ads/ad_overlay.h"
#include "ads/ad_sdk.h"
#include "engine/headless.h"
#include "engine/preferences.h"
#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "play/table_scene.h"
#include "services/ad_network.h"
#include "table/card.h"
#include "table/share_data.h"

namespace {

// Measures a frame of the table scene under different ad loads. The Table fixture deals a game
// and, when asked, connects a local ad network, an overlay, settings served from a map and one ad
// adapter, then runs frames until ads are up. Each benchmark builds its own Table before its loop,
// so set-up stays out of the timing, and each iteration times one Step of 1/60 s.
class MapConfig : public KX::RemoteConfigProvider {
public:
    explicit MapConfig(std::map<std::string, std::string> v) : values_(std::move(v)) {}
    bool Ready() override { return true; }
    KX::RemoteMode GetMode() override { return KX::AdConfig::REMOTECONFIG_MODE; }
    std::string GetValue(const std::string& key) override {
        // Looks the key up with find, so asking for an unknown key answers an empty string and
        // adds no entry to the map.
        auto it = values_.find(key);
        return it == values_.end() ? "" : it->second;
    }

private:
    std::map<std::string, std::string> values_;
};

// Members are destroyed in reverse order, so prefs and network, which are handed out as raw
// pointers, outlive the scene and the engine. sdk and overlay stay null when the table is built
// without ads.
struct Table {
    engine::Preferences prefs;  // in memory: nothing touches the disk
    std::shared_ptr<services::LocalAdNetwork> network;
    engine::HeadlessEngine headless{720, 1280};
    TableScene scene;
    KX::AdSdk* sdk = nullptr;
    KX::AdOverlay* overlay = nullptr;

    explicit Table(bool withAds) {
        KXLog::SetEnableMask(KXLog::Enable_Error);
        headless->preferences = &prefs;
        KXPlayerPrefs::Bind(&prefs);
        TableSceneOptions options;
        options.withInterface = false;
        options.withLoadingScreen = false;
        scene = BuildTableScene(options);
        headless.RunFor(5.0);  // start-up and the whole deal
        if (!withAds) return;
        services::AdNetworkSettings settings;
        for (auto& f : settings.formats) f.loadLatencyMs = 0;
        network = std::make_shared<services::LocalAdNetwork>(settings);
        overlay = KX::AdOverlay::Create(network.get(), {720, 1280});
        KX::AdConfig::Create()->Init(
            {std::make_shared<MapConfig>(std::map<std::string, std::string>{
                {"ad_provider", "is=1"},
                {"ad_opts", "banner_on=1;full_on=1;rewardedvideo_on=1"},
                {"banner_opts", "is_b=1"},
                {"full_opts", "is_f=1"},
                {"video_opts", "is_v=1"}})});
        sdk = KX::AdSdk::Create();
        // The factory makes an adapter for "is" alone and answers null for other names. It
        // captures the shared pointer by value, so the network lives at least as long as the
        // factory does.
        sdk->Init(
            overlay->node()->parent(),
            [net = network](const std::string& name) -> std::shared_ptr<KX::AdBase> {
                return name == "is" ? std::make_shared<KX::AdIronSrc>(*net) : nullptr;
            },
            true);
        // Stops as soon as the banner is visible and an interstitial is ready, and gives up after
        // 200 rounds without reporting it. The 1 ms sleep gives other threads time to run between
        // frames.
        for (int i = 0; i < 200 && !(overlay->IsBannerVisible() && sdk->IsInterstitialReady());
             ++i) {
            network->Flush();
            headless.Run(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The body runs before the members are destroyed, so the global binding is cleared while prefs
    // still exists.
    ~Table() { KXPlayerPrefs::Bind(nullptr); }
};

void BM_MidGameFrameWithoutAds(benchmark::State& state) {
    Table table(false);
    for (auto _ : state) table.headless->Step(1.0f / 60.0f);
}
BENCHMARK(BM_MidGameFrameWithoutAds)->Unit(benchmark::kMicrosecond);

void BM_MidGameFrameWithAdsIdle(benchmark::State& state) {
    Table table(true);
    // An error set before the loop makes it run no iterations, so a table without its banner
    // yields no misleading time.
    if (!table.overlay->IsBannerVisible()) state.SkipWithError("no banner came up");
    for (auto _ : state) table.headless->Step(1.0f / 60.0f);
}
BENCHMARK(BM_MidGameFrameWithAdsIdle)->Unit(benchmark::kMicrosecond);

void BM_MidGameFrameUnderAnInterstitial(benchmark::State& state) {
    Table table(true);
    if (!table.sdk->ShowInterstitial({}, nullptr)) state.SkipWithError("no interstitial loaded");
    for (auto _ : state) table.headless->Step(1.0f / 60.0f);
    // Checked again after the loop: if the interstitial had closed midway, some of the timed
    // frames would have run without it.
    if (!table.overlay->IsShowing()) state.SkipWithError("the interstitial went away");
}
BENCHMARK(BM_MidGameFrameUnderAnInterstitial)->Unit(benchmark::kMicrosecond);

void BM_MidGameFrameDrainingEightEvents(benchmark::State& state) {
    Table table(true);
    KX::AdBase* ad = table.sdk->GetAdItem("is");
    for (auto _ : state) {
        // Starting and joining the thread is kept out of the timing. The join also ensures that
        // all eight events are posted before the timed Step begins.
        state.PauseTiming();
        // Eight click reports from a network thread (no side effect beyond the broadcast).
        std::thread producer([ad, sdk = table.sdk] {
            for (int i = 0; i < 8; ++i) sdk->OnAdEvent(ad, KX::AdBase::AdEvent::banner_click);
        });
        producer.join();
        state.ResumeTiming();
        table.headless->Step(1.0f / 60.0f);
    }
}
BENCHMARK(BM_MidGameFrameDrainingEightEvents)->Unit(benchmark::kMicrosecond);

}  // namespace
