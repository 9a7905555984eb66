// The game's ad placements as the app wires them over the table scene, with a local ad network
// that fills at once: each place that asks for an interstitial asks the pacing rules, and a
// refusal lets the game go on at once; rewarded videos are not paced. The back key closes an
// open self-promotion view before any other view, and the quit box only when nothing is open.

#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "ads/ad_config.h"
#include "ads/ad_fixture.h"
#include "ads/ad_logic_manager.h"
#include "ads/ad_overlay.h"
#include "ads/ad_sdk.h"
#include "ads/asset_downloader.h"
#include "ads/game_ad_helper.h"
#include "ads/self_ad.h"
#include "ads/self_ad_interstitial.h"
#include "ads/self_ad_wrapper.h"
#include "analytics/data_remote_config.h"
#include "app/ad_layer.h"
#include "app/ad_placements.h"
#include "common/temp_dir.h"
#include "engine/components.h"
#include "engine/headless_backend.h"
#include "engine/wall_clock.h"
#include "engine/web.h"
#include "player/player_manager.h"
#include "scene_fixture.h"
#include "ui/ui_daily.h"
#include "ui/ui_game_complete.h"
#include "ui/ui_manager.h"
#include "ui/ui_message_box.h"
#include "ui/ui_option.h"
#include "ui/ui_start_game_box.h"
#include "ui/ui_theme.h"

namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(KX_BINARY_DIR) / "assets";

// Every third opening of the options and theme screens makes a request.
constexpr int kOpeningsPerRequest = 3;

// Runs the table scene headless with the ad layer attached. SetUp writes the network's settings,
// Launch builds one run of the app over a given pacing, and the helpers then move frames along
// while the network's threads answer. Game time and real time are separate here: frames advance
// the first, short sleeps give the threads the second.
class AdPlacements : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(kAssets)) << kAssets << " (build the assets)";
        // Banners and app-open ads have a fill rate of zero, which leaves interstitials and videos
        // as the ads that can come up, both without added latency. The two lengths in seconds
        // matter to the waits further down.
        std::ofstream(networkFile_) << R"({"rewarded_seconds": 6, "interstitial_seconds": 3,
            "formats": {"banner": {"fill_rate": 0}, "interstitial": {"latency_ms": 0},
                        "rewarded_video": {"latency_ms": 0}, "app_open": {"fill_rate": 0}},
            "faults": {"seed": 3}})";
        remoteValues_.Init();
    }

    // A launch with the app's ad placements over a configuration whose interstitial pacing is
    // `fullOptsExtra`, settled, with an interstitial and a video loaded.
    void Launch(const std::string& fullOptsExtra) {
        const std::map<std::string, std::string> values{
            {"ad_provider", "is=1"},
            {"ad_opts", "banner_on=0;full_on=1;rewardedvideo_on=1"},
            {"full_opts", "is_f=1"},
            {"video_opts", "is_v=1"},
            {"full_opts_extra", fullOptsExtra}};
        // The hooks are made before the scene exists, but initSdk needs the scene's ad canvas. The
        // shared slot starts null, is filled by extras.after, and is read only when initSdk is
        // called. Both closures share its ownership, so it outlives this function.
        auto canvas = std::make_shared<engine::Node*>(nullptr);
        SceneExtras extras;
        extras.before = [this, canvas](TableSceneOptions& options) {
            options.ads = app::PrepareAdLayer();
            app::AddAdPlacements(options.ads, &remoteValues_);
            options.showInterstitial = [](std::function<void()> afterClose) {
                return KX::GameAdHelper::ShowSmartInterstitialWithCloseCb(std::move(afterClose));
            };
            options.initSdk = [canvas] { app::InitAdLogic(*canvas); };
            ads_ = options.ads;
        };
        // The canvas goes into the slot before the ad configuration is initialised.
        extras.after = [this, canvas, values](const TableScene& scene) {
            *canvas = app::StartAdLayer(scene, dir_.path(), networkFile_);
            KX::AdConfig::Create()->Init({std::make_shared<adtest::MapConfig>(values)});
        };
        // The run receives pointers to deals_ and resources_ and opens prefs.db inside dir_, so
        // these members have to outlive it.
        run_.emplace(dir_.path() / "prefs.db", &deals_, 720, 1280, false, &resources_, extras);
        ASSERT_TRUE(run_->Settle(20));
        // Closes up to four views left open by the launch, with a second of frames after each, so
        // the tests start from the bare table.
        for (int i = 0; i < 4 && UIManager::Instance()->CloseTop(); ++i)
            run_->Headless().RunFor(1.0);
        overlay_ = run_->Headless()->Root()->GetComponentInChildren<KX::AdOverlay>(true);
        ASSERT_NE(overlay_, nullptr);
        ASSERT_TRUE(Loaded());
    }

    // Frames with the network's threads answering in between.
    void Play(double seconds) {
        // Steps of a quarter second of game time, each with about a millisecond of real time:
        // Play(1.0) is four such frames. The three frames after the loop let late answers be taken
        // up.
        for (double t = 0; t < seconds; t += 0.25) {
            run_->Headless().Run(1, 0.25f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        run_->Headless().Run(3);
    }
    // Frames until `done` holds or `ms` of real time have passed: the network's threads answer
    // in real time, later on a loaded machine. Answers whether `done` holds.
    bool PlayUntil(const std::function<bool()>& done, int ms) {
        // The bound is real time, while game time runs far ahead of it: each turn plays at least
        // 0.25 s of game time for some 6 ms of sleep. The condition is tested before the first
        // frame, so one that already holds costs nothing.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            Play(0.25);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    bool Showing() {
        return PlayUntil([this] { return overlay_->IsShowing(); }, kShowWaitMs);
    }
    bool Loaded() {
        return PlayUntil(
            [] {
                // The SDK may not exist yet early in a launch; that counts as not loaded, and the
                // wait goes on.
                KX::AdSdk* sdk = KX::AdSdk::Exists() ? KX::AdSdk::Instance() : nullptr;
                return sdk && sdk->IsInterstitialReady() && sdk->IsVideoReady();
            },
            10000);
    }
    // How long a placement is given to bring its ad up (an ad that must not come is waited for
    // this long too).
    static constexpr int kShowWaitMs = 250;
    // Waits out a shown ad and closes it.
    void CloseShownAd() {
        // Keeps pressing until the overlay accepts the close, for at most 40 turns of half a
        // second. That is 20 s of game time, well beyond the 3 s interstitial and the 6 s video
        // set in SetUp. The wait after it gives the overlay time to go.
        for (int i = 0; i < 40 && overlay_->IsShowing() && !overlay_->PressClose(); ++i) Play(0.5);
        PlayUntil([this] { return !overlay_->IsShowing(); }, 5000);
        Play(1.0);
    }

    template <class View>
    View* Open(const std::string& name, std::any data = {}) {
        // Null when the manager shows nothing or a view of another type. The second of frames lets
        // the view finish opening before it is used.
        auto* view = dynamic_cast<View*>(UIManager::Instance()->Show(name, std::move(data)));
        run_->Headless().RunFor(1.0);
        return view;
    }

    // What one placement did: whether an ad came up, and whether the game went on at once.
    struct Outcome {
        bool adShown = false;
        bool wentOnAtOnce = false;
    };
    // A screen's interstitial gate, asked as the screen asks it before a new game.
    Outcome AskGate(const std::function<bool(std::function<void()>)>& gate) {
        Outcome out;
        bool wentOn = false;
        // A gate that answers false has refused and will not call back, so the caller goes on by
        // itself. One that answers true has taken the callback and runs it after the ad has
        // closed.
        if (!gate([&wentOn] { wentOn = true; })) wentOn = true;
        // Read before any frame runs, so it tells going on at once from going on later.
        out.wentOnAtOnce = wentOn;
        Play(1.0);
        out.adShown = Showing();
        if (out.adShown) {
            CloseShownAd();
            // wentOn is captured by reference, so the callback is waited for while the variable is
            // still in scope.
            PlayUntil([&wentOn] { return wentOn; }, 5000);
            EXPECT_TRUE(wentOn) << "the game goes on once the ad has closed";
        }
        return out;
    }
    // A screen closed at an opening count: the request, if any, comes when it has closed.
    Outcome Close(UIView* view) {
        view->Hide();
        Play(1.5);
        // Closing a screen has no continuation to hold back, so the second field is simply true.
        Outcome out{Showing(), true};
        if (out.adShown) CloseShownAd();
        return out;
    }

    kxtest::TempDir dir_{"kx-e2e-placements"};
    // Built from dir_, which must be declared, and so constructed, before it.
    fs::path networkFile_ = dir_.path() / "ad_network_settings.json";
    engine::Resources resources_{{kAssets}};
    FixedDeals deals_{SeededOrder(5)};
    // Both opening intervals are pinned to three and other keys keep the caller's fallback, so the
    // outcome does not hang on the shipped defaults.
    DataRemoteConfig remoteValues_{[](std::string_view key, double fallback) {
        return key == DataRemoteConfig::kShowIntiAfterOption ||
                       key == DataRemoteConfig::kShowIntiAfterTheme
                   ? kOpeningsPerRequest
                   : fallback;
    }};
    TableAdHooks ads_;
    // Declared after the members it points to, so it is destroyed before them.
    std::optional<SceneRun> run_;
    KX::AdOverlay* overlay_ = nullptr;
};

// Crosses four pacing states with seven places, 28 cases in all. Each pacing gets a launch of its
// own, and the places are asked one after another within it.
TEST_F(AdPlacements, EveryInterstitialPlacementAsksThePacingAndVideosAreNotPaced) {
    enum class Pacing { Allows, TooFewRounds, NotThisRound, CoolingDown };
    struct PacingCase {
        const char* name;
        std::string fullOptsExtra;
        Pacing pacing;
    };
    const PacingCase pacings[] = {
        {"every round", "full_mode=0;times=1", Pacing::Allows},
        {"fewer rounds played than inti_after_round", "full_mode=0;times=1", Pacing::TooFewRounds},
        {"not a round of the spacing", "full_mode=0;times=4", Pacing::NotThisRound},
        {"an interstitial shown a moment ago", "full_mode=1;cd=600", Pacing::CoolingDown},
    };
    // The placements, and when each brings an ad up.
    enum class Ad { WhenPacingAllows, Never, Always };
    struct Place {
        const char* name;
        std::function<Outcome()> ask;
        Ad ad;
    };
    for (const PacingCase& p : pacings) {
        SCOPED_TRACE(p.name);
        Launch(p.fullOptsExtra);
        // An ASSERT inside Launch returns only from Launch, so the test has to look for the
        // failure itself.
        if (HasFatalFailure()) return;
        PlayerManager* player = PlayerManager::Instance();
        KX::AdSdk* sdk = KX::AdSdk::Instance();
        // Applied again before each place, so that every one is asked from the same state whatever
        // the place before it left behind.
        auto pace = [&] {
            // The rounds played decide the two round-based refusals: 0 is too few, and 3 is not a
            // multiple of the four in times=4. The other two cases use 8.
            player->PlayTime = p.pacing == Pacing::TooFewRounds   ? 0
                               : p.pacing == Pacing::NotThisRound ? 3
                                                                  : 8;
            // A last showing of now falls inside the 600 s of cd=600, while 0 lies far in the
            // past.
            sdk->latelyShowIntiDT =
                p.pacing == Pacing::CoolingDown ? engine::Now().UnixSeconds() : 0;
        };
        const std::vector<Place> places = {
            {"start box: new game",
             [&] {
                 return AskGate(Open<UIStartGameBox>("UIStartGameBox")->hooks.showInterstitial);
             },
             Ad::WhenPacingAllows},
            {"daily calendar: play",
             [&] { return AskGate(Open<UIDaily>("UIDaily")->hooks.showInterstitial); },
             Ad::WhenPacingAllows},
            {"game complete: next game",
             [&] {
                 UDGameScore result;
                 result.date = engine::Now().Local();
                 return AskGate(
                     Open<UIGameComplete>("UIGameComplete", result)->hooks.showInterstitial);
             },
             Ad::WhenPacingAllows},
            {"options closed at its third opening",
             [&] {
                 // The opening count is written directly rather than reached by opening the screen
                 // repeatedly. 3 and 6 are multiples of the interval and lead to a request; 4,
                 // used further down, is not and must lead to none, even when the pacing would
                 // allow an ad.
                 player->OpenOption = kOpeningsPerRequest;
                 return Close(Open<UIOption>(UIOption::kAssetName));
             },
             Ad::WhenPacingAllows},
            {"theme closed at its sixth opening",
             [&] {
                 player->OpenTheme = 2 * kOpeningsPerRequest;
                 return Close(Open<UITheme>(UITheme::kAssetName));
             },
             Ad::WhenPacingAllows},
            {"options closed at its fourth opening",
             [&] {
                 player->OpenOption = kOpeningsPerRequest + 1;
                 return Close(Open<UIOption>(UIOption::kAssetName));
             },
             Ad::Never},
            {"power-up offer: watch",
             [&] {
                 bool finished = false;
                 ads_.showRewardedVideo([&finished](bool done) { finished = done; });
                 Play(1.0);
                 // Taken while the video is still up; the 7 s that follow outlast its 6 s, so the
                 // close comes after the reward is earned.
                 Outcome out{Showing(), true};
                 Play(7.0);  // watched to its end
                 CloseShownAd();
                 PlayUntil([&finished] { return finished; }, 5000);
                 EXPECT_TRUE(finished);
                 return out;
             },
             Ad::Always},
        };
        for (const Place& place : places) {
            SCOPED_TRACE(place.name);
            // An ad must be ready before every place, or one that was merely not loaded would look
            // like a refusal by the pacing.
            ASSERT_TRUE(Loaded());
            UIManager::Instance()->CloseTop();
            run_->Headless().RunFor(1.0);
            pace();
            const Outcome out = place.ask();
            // Videos are expected under all four pacings, while the fourth opening expects nothing
            // under any of them.
            const bool expectAd = place.ad == Ad::Always ||
                                  (place.ad == Ad::WhenPacingAllows && p.pacing == Pacing::Allows);
            EXPECT_EQ(out.adShown, expectAd);
            if (!out.adShown) {
                EXPECT_TRUE(out.wentOnAtOnce) << "a refusal does not hold the game";
            }
            while (UIManager::Instance()->CloseTop()) run_->Headless().RunFor(1.0);
        }
        // Ends this launch before the next pacing builds its own. The folder stays, so the next
        // run opens the same prefs.db.
        run_.reset();
    }
}

TEST_F(AdPlacements, TheBackKeyClosesASelfPromotionViewFirstThenTheTopViewThenAsksToQuit) {
    Launch("full_mode=0;times=1");
    if (HasFatalFailure()) return;
    // The store's default host is the generated one among the build's assets.
    engine::WebClient web(&run_->Headless().engine());
    run_->Headless()->web = &web;
    KX::SelfAd* store = KX::AdLogicManager::Instance()->SelfAds();
    ASSERT_NE(store, nullptr);
    store->Init("", "", "");
    // The store's files arrive in real time, so each turn runs a frame and then sleeps: up to 2000
    // turns of 2 ms, at least 4 s before giving up.
    for (int i = 0; i < 2000 && !store->InterstitialReady(true); ++i) {
        run_->Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(store->InterstitialReady(true));

    // Opened before the self-promotion view, so there is a view underneath that a wrongly routed
    // key would close.
    auto* option = Open<UIOption>(UIOption::kAssetName);
    ASSERT_NE(option, nullptr);
    engine::Node* canvas = KX::AdLogicManager::Instance()->canvasGo;
    ASSERT_NE(canvas, nullptr);
    bool closed = false;
    KX::SelfAdInterstitial* view = KX::SelfAdInterstitial::Create(canvas, {});
    ASSERT_TRUE(
        view->Show(KX::GetQuitSelfAdCampaign(*store), "test", [&closed] { closed = true; }));
    run_->Frames(2);

    // The key goes through the input queue like a real press, and 1.5 s of frames let whatever it
    // closes finish before the state is read.
    auto back = [this] {
        run_->Headless()->GetInput().QueueKeyDown(SDLK_ESCAPE, 0, false);
        run_->Headless().RunFor(1.5);
    };
    back();
    EXPECT_TRUE(closed) << "the self-promotion view closes first";
    EXPECT_FALSE(view->IsShowing());
    EXPECT_TRUE(option->IsActive()) << "the view under it stays";
    back();
    EXPECT_FALSE(option->IsActive());
    // The press that closed the last view must not also bring up the quit box; that takes a third
    // press.
    EXPECT_EQ(UIManager::Instance()->GetUIView<UIMessageBox>(), nullptr);
    back();
    UIMessageBox* quit = UIManager::Instance()->GetUIView<UIMessageBox>();
    ASSERT_NE(quit, nullptr) << "with nothing open the quit box comes";
    EXPECT_TRUE(quit->IsActive());
}

TEST_F(AdPlacements, TheBackKeyClosesAShownAdBeforeAnyViewUnderIt) {
    Launch("full_mode=0;times=1");
    if (HasFatalFailure()) return;
    auto* option = Open<UIOption>(UIOption::kAssetName);
    ASSERT_NE(option, nullptr);
    bool rewarded = false;
    ads_.showRewardedVideo([&rewarded](bool done) { rewarded = done; });
    // About one second into a 6 s video, so the back key below comes well before the reward is
    // due.
    Play(1.0);
    ASSERT_TRUE(Showing());

    auto back = [this] {
        run_->Headless()->GetInput().QueueKeyDown(SDLK_ESCAPE, 0, false);
        run_->Headless().RunFor(1.5);
    };
    back();
    EXPECT_FALSE(overlay_->IsShowing()) << "the back key closes the video";
    EXPECT_TRUE(option->IsActive()) << "and reaches nothing under it";
    EXPECT_EQ(UIManager::Instance()->GetUIView<UIMessageBox>(), nullptr);
    // Two more seconds let a late answer to the callback arrive before it is checked.
    Play(2.0);
    EXPECT_FALSE(rewarded) << "a video closed early earns nothing";
    back();
    EXPECT_FALSE(option->IsActive()) << "then the view under it closes";
}

}  // namespace
