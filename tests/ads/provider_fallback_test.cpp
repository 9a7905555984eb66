// The configuration's fall-back order against a loopback server: the remote document, then the
// last one received (cached), then the shipped file on the tenth check; for both the engine's
// settings and the hosted configuration.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ads/ad_config.h"
#include "ads/default_config.h"
#include "ads/engine_remote_config.h"
#include "ads/firebase_remote_config.h"
#include "ads_fixture.h"
#include "common/loopback_config_server.h"
#include "engine/wall_clock.h"
#include "engine/web.h"
#include "foundation/msg_type.h"
#include "services/remote_config_service.h"

namespace adstest {
namespace {

using KX::AdConfig;
using KX::RemoteMode;

enum class Tier { Remote, Cached, Shipped };

struct FallbackCase {
    const char* name;
    RemoteMode mode;
    Tier tier;
    // What AdConfig ends up with, and on which check (seconds after Init).
    const char* provider;
    RemoteMode activeMode;
    double readySeconds;
};

class ProviderFallbackTest : public AdsTest, public ::testing::WithParamInterface<FallbackCase> {
protected:
    ProviderFallbackTest() {
        engine::SetWallClock(&wallClock_);
        WriteDefault("key,type,value\nad_provider,string,own=1\n");
        AdConfig::REMOTECONFIG_MODE = GetParam().mode;
        Messenger::AddListener<>(KX::MessengerNames::MESSAGE_ADCONFIG_READY, [this] {
            ++readyNotices_;
            readyAt_ = head_.clock().Seconds();
        });
    }
    ~ProviderFallbackTest() override {
        AdConfig::REMOTECONFIG_MODE = RemoteMode::Engine;
        engine::SetWallClock(nullptr);
    }

    services::RemoteConfigSettings Settings(std::string url) const {
        services::RemoteConfigSettings s;
        s.url = std::move(url);
        s.cacheFile = assets_ / "data" / "remote_config.json";
        return s;
    }
    // A document received `ageSeconds` ago, left in the cache by an earlier run.
    void LeaveCache(const std::string& body, int64_t ageSeconds) {
        server_.Answer(200, body);
        services::RemoteConfigService earlier(Settings(server_.Url()), web_);
        bool done = false;
        earlier.Fetch(0, [&](services::FetchStatus) { done = true; });
        RunUntil([&] { return done; }, 10.0);
        ASSERT_TRUE(earlier.HasCache());
        wallClock_.Advance(ageSeconds);
    }
    // Runs frames of 0.1 s until `until` answers true or `seconds` of engine time have passed.
    // While a request is on its way the engine's time stands still (frames of 0 s), so what
    // happens when does not depend on how fast the loopback server answers.
    template <class F>
    void RunUntil(F until, double seconds) {
        const double end = head_.clock().Seconds() + seconds;
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!until() && head_.clock().Seconds() < end &&
               std::chrono::steady_clock::now() < guard) {
            head_.Run(1, web_.Pending() > 0 ? 0.0f : 0.1f);
            if (web_.Pending() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    kxtest::LoopbackConfigServer server_;
    engine::ManualWallClock wallClock_;
    engine::WebClient web_{&head_.engine()};
    int readyNotices_ = 0;
    double readyAt_ = -1.0;
};

TEST_P(ProviderFallbackTest, TakesTheBestSourceThereIs) {
    const FallbackCase& c = GetParam();
    std::string url = server_.Url();
    if (c.tier == Tier::Remote) LeaveCache(R"({"ad_provider":"ism=1"})", 2 * 3600);
    if (c.tier == Tier::Cached) LeaveCache(R"({"ad_provider":"ism=1"})", 600);
    if (c.tier != Tier::Remote) url = "http://127.0.0.1:1/config";  // nobody listens
    server_.Answer(200, R"({"ad_provider":"is=1","rate_switch":"1_4"})");

    services::RemoteConfigService service(Settings(url), web_);
    services::EngineRemoteSettings engineSettings(service);
    // The engine's settings service starts with the app.
    if (c.mode == RemoteMode::Engine) engineSettings.Start();
    AdConfig* config = AdConfig::Create();
    const double start = head_.clock().Seconds();
    config->Init({std::make_shared<KX::DefaultConfig>(),
                  std::make_shared<KX::EngineRemoteConfig>(engineSettings),
                  std::make_shared<KX::FirebaseRemoteConfig>(service, [] { return true; })});
    RunUntil([&] { return config->ready; }, 15.0);

    ASSERT_TRUE(config->ready);
    EXPECT_EQ(config->providers, std::vector<std::string>{c.provider});
    EXPECT_EQ(config->remoteConfig->GetMode(), c.activeMode);
    EXPECT_NEAR(readyAt_ - start, c.readySeconds, 0.25);
    // A scalar of the remote document only where that document is in force.
    EXPECT_EQ(config->StringValue("rate_switch", "none"), c.tier == Tier::Remote ? "1_4" : "");
    RunUntil([] { return false; }, 3.0);
    EXPECT_EQ(readyNotices_, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ProviderFallbackTest,
    ::testing::Values(FallbackCase{"EngineRemote", RemoteMode::Engine, Tier::Remote, "is",
                                   RemoteMode::Engine, 1.0},
                      FallbackCase{"EngineCached", RemoteMode::Engine, Tier::Cached, "ism",
                                   RemoteMode::Engine, 1.0},
                      FallbackCase{"EngineShipped", RemoteMode::Engine, Tier::Shipped, "own",
                                   RemoteMode::Local, 10.0},
                      FallbackCase{"FirebaseRemote", RemoteMode::Firebase, Tier::Remote, "is",
                                   RemoteMode::Firebase, 1.0},
                      FallbackCase{"FirebaseCached", RemoteMode::Firebase, Tier::Cached, "ism",
                                   RemoteMode::Firebase, 1.0},
                      FallbackCase{"FirebaseShipped", RemoteMode::Firebase, Tier::Shipped, "own",
                                   RemoteMode::Local, 10.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace adstest
