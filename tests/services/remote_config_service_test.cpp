// The remote configuration stand-in against a loopback server: fetch and activate, the cache
// across runs, throttling, and damaged documents.

#include "services/remote_config_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "common/loopback_config_server.h"
#include "common/temp_dir.h"
#include "engine/headless.h"
#include "engine/wall_clock.h"
#include "engine/web.h"
#include "log_lines.h"

namespace servicestest {
namespace {

using kxtest::LoopbackConfigServer;

using services::ConfigValue;
using services::FetchStatus;
using services::RemoteConfigService;
using services::RemoteConfigSettings;
using services::ValueSource;

class RemoteConfigServiceTest : public ::testing::Test {
protected:
    RemoteConfigServiceTest() { engine::SetWallClock(&clock_); }
    // Runs before the members are destroyed, so the engine lets go of the clock while it still
    // exists.
    ~RemoteConfigServiceTest() override { engine::SetWallClock(nullptr); }

    RemoteConfigSettings Settings(std::string url) {
        RemoteConfigSettings s;
        s.url = std::move(url);
        s.cacheFile = dir_ / "remote_config_cache.json";
        // Three network fetches are allowed in 600 seconds, and a server that asks for a pause
        // gets 120 seconds. The throttling test counts on these numbers.
        s.maxFetchesPerWindow = 3;
        s.throttleWindowSeconds = 600;
        s.throttleSeconds = 120;
        return s;
    }
    // Fetches and runs frames until the completion came (a guard fails the test otherwise).
    FetchStatus FetchNow(RemoteConfigService& service, double expiry = 0) {
        // Stays empty until the completion runs, which tells "not answered yet" apart from each
        // status, Pending included.
        std::optional<FetchStatus> got;
        service.Fetch(expiry, [&](FetchStatus s) { got = s; });
        // The guard uses real time, because the wall clock is set by hand and would never reach a
        // deadline.
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!got && std::chrono::steady_clock::now() < guard) {
            // Completions are delivered while frames run, so waiting without running the engine
            // would never end the fetch. The short sleep leaves time for the network.
            head_.Run(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(got.has_value()) << "no completion";
        return got.value_or(FetchStatus::Pending);
    }

    // The server outlives the web client, which closes its connections first.
    LoopbackConfigServer server_;
    engine::ManualWallClock clock_;
    engine::HeadlessEngine head_;
    // Keeps a pointer to the engine inside head_, so it is declared after it and destroyed before
    // it.
    engine::WebClient web_{&head_.engine()};
    kxtest::TempDir dir_{"kx-remote-config"};
};

TEST_F(RemoteConfigServiceTest, FetchedValuesAnswerOnlyAfterActivateAndDefaultsFillTheRest) {
    // The five members cover text, an integer, a number beyond 64 bits, a negative fraction and a
    // boolean. The listener is later told 5, so the key that only has a default is not counted.
    server_.Answer(200, R"({"ad_opts":"full_on=1","rounds":3,"big":99999999999999999999999,
                            "neg":-2.5,"on":true})");
    RemoteConfigService service(Settings(server_.Url()), web_);
    service.SetDefaults({{"ad_opts", "full_on=0"}, {"only_default", "7"}});
    EXPECT_EQ(service.GetValue("ad_opts").text, "full_on=0");
    EXPECT_EQ(service.GetValue("ad_opts").source, ValueSource::Default);

    // Starts at a value no key count can have, so a listener that never ran is not mistaken for
    // one told of zero keys.
    int updates = -1;
    service.AddUpdatedListener([&](int keys) { updates = keys; });
    ASSERT_EQ(FetchNow(service), FetchStatus::Success);
    EXPECT_EQ(service.LastFetchStatus(), FetchStatus::Success);
    EXPECT_EQ(service.LastFetchTime(), clock_.UnixSeconds());
    EXPECT_EQ(service.GetValue("ad_opts").text, "full_on=0");  // not yet active
    EXPECT_TRUE(service.Activate());
    EXPECT_EQ(updates, 5);
    EXPECT_FALSE(service.Activate());  // nothing new fetched

    EXPECT_EQ(service.GetValue("ad_opts").text, "full_on=1");
    EXPECT_EQ(service.GetValue("ad_opts").source, ValueSource::Remote);
    EXPECT_EQ(service.GetValue("rounds").DoubleValue(), 3.0);
    EXPECT_DOUBLE_EQ(service.GetValue("big").DoubleValue(), 1e23);
    EXPECT_EQ(service.GetValue("neg").DoubleValue(), -2.5);
    EXPECT_TRUE(service.GetValue("on").BooleanValue());
    EXPECT_EQ(service.GetValue("only_default").source, ValueSource::Default);
    EXPECT_EQ(service.GetValue("unknown").source, ValueSource::Static);
    // Remote keys and defaults are merged and sorted. "ad_opts" is in both and appears once, so
    // five remote keys and one default make six.
    EXPECT_EQ(service.Keys(),
              (std::vector<std::string>{"ad_opts", "big", "neg", "on", "only_default", "rounds"}));
    EXPECT_EQ(service.NetworkFetches(), 1);
}

TEST_F(RemoteConfigServiceTest, AFreshCacheAnswersWithoutTheNetworkAlsoInTheNextRun) {
    server_.Answer(200, R"({"k":"remote-1"})");
    {
        RemoteConfigService first(Settings(server_.Url()), web_);
        ASSERT_EQ(FetchNow(first), FetchStatus::Success);
    }
    // The server changes its answer before the second run, so the value read later shows whether
    // it came from the cache or from the network.
    server_.Answer(200, R"({"k":"remote-2"})");
    clock_.Advance(1800);
    RemoteConfigService second(Settings(server_.Url()), web_);
    ASSERT_TRUE(second.HasCache());
    // The cached document is 1800 seconds old and the caller accepts 3600, so the fetch succeeds
    // without a request and the hit count stays at 1.
    ASSERT_EQ(FetchNow(second, 3600), FetchStatus::Success);
    second.Activate();
    EXPECT_EQ(second.GetValue("k").text, "remote-1");
    EXPECT_EQ(server_.hits(), 1);
    // Past the expiry the network is asked again.
    clock_.Advance(1801);
    // The age runs from the network fetch, not from the last answer out of the cache: 1800 + 1801
    // = 3601 seconds is past the limit of 3600. Counted from the cached answer it would be only
    // 1801, and still fresh.
    ASSERT_EQ(FetchNow(second, 3600), FetchStatus::Success);
    second.Activate();
    EXPECT_EQ(second.GetValue("k").text, "remote-2");
    EXPECT_EQ(server_.hits(), 2);
}

TEST_F(RemoteConfigServiceTest, NetworkFetchesAreThrottled) {
    server_.Answer(200, R"({"k":"v"})");
    RemoteConfigService service(Settings(server_.Url()), web_);
    const int64_t start = clock_.UnixSeconds();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(FetchNow(service), FetchStatus::Success) << i;
        clock_.Advance(10);
    }
    EXPECT_EQ(FetchNow(service), FetchStatus::Throttled);
    // The fetches went out at 0, 10 and 20 seconds, and the one at 30 is refused without reaching
    // the server. A place becomes free when the oldest leaves the window, at 0 + 600, and at
    // exactly that second a fetch is allowed again.
    EXPECT_EQ(service.ThrottleEndTime(), start + 600);
    EXPECT_EQ(server_.hits(), 3);
    clock_.Set(engine::CivilFromUnix(start + 600));
    EXPECT_EQ(FetchNow(service), FetchStatus::Success);
    EXPECT_EQ(server_.hits(), 4);

    // The server asking to wait throttles for the configured time.
    clock_.Advance(10000);
    server_.Answer(429, "");
    // The long step before this has emptied the window, so the request does go out and it is the
    // server's 429 that throttles. The next fetch is refused locally although a good answer is
    // ready, which keeps the hits at 3 + 1 + 1 = 5.
    EXPECT_EQ(FetchNow(service), FetchStatus::Throttled);
    EXPECT_EQ(service.ThrottleEndTime(), clock_.UnixSeconds() + 120);
    server_.Answer(200, R"({"k":"w"})");
    EXPECT_EQ(FetchNow(service), FetchStatus::Throttled);
    EXPECT_EQ(server_.hits(), 5);
}

TEST_F(RemoteConfigServiceTest, ASecondFetchWhileOneIsOnItsWayIsPending) {
    RemoteConfigService service(Settings(server_.Url()), web_);
    std::optional<FetchStatus> first;
    service.Fetch(0, [&](FetchStatus s) { first = s; });
    // The second call gets its own completion with Pending and sends nothing. The first one is not
    // disturbed and still ends with Success, after a single hit.
    EXPECT_EQ(FetchNow(service), FetchStatus::Pending);
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!first && std::chrono::steady_clock::now() < guard) head_.Run(1);
    EXPECT_EQ(first, FetchStatus::Success);
    EXPECT_EQ(server_.hits(), 1);
}

TEST_F(RemoteConfigServiceTest, DamagedDocumentsAreRefusedAndWhatWasActiveStays) {
    RemoteConfigSettings settings = Settings(server_.Url());
    settings.maxDocumentBytes = 4096;
    // Raised from 3, because the first fetch and the nine cases make ten within one window.
    // Otherwise the later cases would be throttled instead of failing on their content.
    settings.maxFetchesPerWindow = 1000;
    server_.Answer(200, R"({"ad_opts":"full_on=1"})");
    RemoteConfigService service(settings, web_);
    ASSERT_EQ(FetchNow(service), FetchStatus::Success);
    service.Activate();
    // The bytes of the good cache file are kept and compared at the end, so a refused document
    // that was written to disk would be noticed.
    std::ifstream cacheIn(settings.cacheFile, std::ios::binary);
    const std::string cacheBefore(std::istreambuf_iterator<char>(cacheIn), {});

    struct Case {
        const char* name;
        int status;
        std::string body;
    };
    // Several bodies carry "full_on=0", which would show up if any part of a refused document were
    // used. An overflowing number such as 1e999 refuses the whole document, even though its other
    // member is fine. The 500 case has a valid body, so there the status alone decides.
    const Case cases[] = {
        {"not JSON", 200, "ad_opts=full_on=0"},
        {"cut off", 200, R"({"ad_opts":"full_on=0","k":)"},
        {"an array", 200, R"(["ad_opts","full_on=0"])"},
        {"a string", 200, R"("ad_opts")"},
        {"empty", 200, ""},
        {"number overflow", 200, R"({"ad_opts":"full_on=0","n":1e999})"},
        {"oversized", 200, R"({"ad_opts":")" + std::string(5000, 'x') + R"("})"},
        {"server error", 500, R"({"ad_opts":"full_on=0"})"},
        {"not found", 404, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.Answer(c.status, c.body);
        EXPECT_EQ(FetchNow(service), FetchStatus::Failure);
        // A failed fetch leaves nothing waiting, so Activate has nothing to switch to and the
        // earlier value stays.
        EXPECT_FALSE(service.Activate());
        EXPECT_EQ(service.GetValue("ad_opts").text, "full_on=1");
    }
    std::ifstream cacheAfter(settings.cacheFile, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(cacheAfter), {}), cacheBefore);
}

// The document's cap bounds the download itself: a body over it is not read to its end but
// stopped, and the failure says why.
TEST_F(RemoteConfigServiceTest, ADocumentOverTheCapIsStoppedInTransferAndSaysWhy) {
    RemoteConfigSettings settings = Settings(server_.Url());
    settings.maxDocumentBytes = 4096;
    RemoteConfigService service(settings, web_);
    // The value is 8 << 20, or 8388608, characters long against a cap of 4096 bytes, so most of it
    // is still to come when the limit is passed.
    server_.Answer(200, R"({"ad_opts":")" + std::string(8u << 20, 'x') + R"("})");
    kxtest::LogLines log;
    EXPECT_EQ(FetchNow(service), FetchStatus::Failure);
    EXPECT_FALSE(service.Activate());
    EXPECT_EQ(log.Count(spdlog::level::warn, "larger than the 4096 bytes allowed"), 1);
}

TEST_F(RemoteConfigServiceTest, MembersOfTheWrongKindAreDroppedOneByOne) {
    RemoteConfigSettings limits;
    limits.maxKeyLength = 8;
    limits.maxValueLength = 20;
    // Here a bad member is left out and the rest are kept. "longlongkey" has 11 characters against
    // a limit of 8, and the value of "long" has 21 against 20. Objects, arrays, null and the empty
    // key are dropped too. Numbers and booleans are turned into text, and the largest unsigned
    // 64-bit number keeps all its digits, which a detour through a double would lose.
    const auto values = services::ParseConfigDocument(
        R"({"ok":"1","num":2,"obj":{"a":1},"arr":[1],"nil":null,"":"x",
            "longlongkey":"1","long":"0123456789ABCDEFGHIJ!","flag":false,"u":18446744073709551615})",
        limits, "test");
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(*values,
              (services::ConfigValues{
                  {"flag", "false"}, {"num", "2"}, {"ok", "1"}, {"u", "18446744073709551615"}}));
}

TEST_F(RemoteConfigServiceTest, TypedReadsOfTextOfAnotherTypeThrow) {
    struct Case {
        const char* text;
        // An empty optional means that this read must throw.
        std::optional<double> number;
        std::optional<bool> flag;
    };
    // Empty text reads as 0 and as false. Booleans ignore case and also accept words such as
    // "off", while "2.5" is a number but no boolean. "1e999" throws instead of becoming infinity.
    const Case cases[] = {
        {"", 0.0, false},
        {"1", 1.0, true},
        {"0", 0.0, false},
        {"TRUE", std::nullopt, true},
        {"off", std::nullopt, false},
        {"2.5", 2.5, std::nullopt},
        {"1e999", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ConfigValue value{c.text, ValueSource::Remote};
        if (c.number) EXPECT_EQ(value.DoubleValue(), *c.number);
        else EXPECT_THROW(value.DoubleValue(), std::invalid_argument);
        if (c.flag) EXPECT_EQ(value.BooleanValue(), *c.flag);
        else EXPECT_THROW(value.BooleanValue(), std::invalid_argument);
    }
}

TEST_F(RemoteConfigServiceTest, EngineSettingsFallBackOnTheCacheWhenTheNetworkFails) {
    // This first run leaves a cache file in the test's folder, and the cases below start from it
    // unless they name another file.
    server_.Answer(200, R"({"rate_switch":"1_5","anto_bg_switch":"true","huge":"1e300"})");
    {
        RemoteConfigService service(Settings(server_.Url()), web_);
        ASSERT_EQ(FetchNow(service), FetchStatus::Success);
    }
    struct Case {
        const char* name;
        std::string url;
        bool withCache;
        int keys;
    };
    // A refused connection with a cache must look the same as a working server, with three keys.
    // Without a cache there is nothing to activate, so the count is 0 and the listener is not
    // called.
    const Case cases[] = {
        {"remote", server_.Url(), true, 3},
        {"refused, cached", "http://127.0.0.1:1/config", true, 3},
        {"refused, no cache", "http://127.0.0.1:1/config", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteConfigSettings settings = Settings(c.url);
        if (!c.withCache) settings.cacheFile = dir_ / "none.json";
        RemoteConfigService service(settings, web_);
        services::EngineRemoteSettings engineSettings(service);
        int updated = 0;
        // Registered before Start, so an update that comes at once is not missed.
        engineSettings.AddUpdatedListener([&](int) { ++updated; });
        engineSettings.Start();
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (service.LastFetchStatus() == FetchStatus::Pending &&
               std::chrono::steady_clock::now() < guard) {
            head_.Run(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        head_.Run(1);
        EXPECT_EQ(engineSettings.GetCount(), c.keys);
        EXPECT_EQ(updated, c.keys > 0 ? 1 : 0);
        EXPECT_EQ(engineSettings.GetString("rate_switch"), c.keys ? "1_5" : "");
        EXPECT_EQ(engineSettings.GetBool("anto_bg_switch"), c.keys > 0);
        // 1e300 fits a double, but the largest float is about 3.4e38, so the result is 0 and not
        // infinity. "1_5" is no number and also gives 0, whereas ConfigValue::DoubleValue throws
        // for text it cannot read.
        EXPECT_EQ(engineSettings.GetFloat("huge"), 0.0f);  // beyond a float
        EXPECT_EQ(engineSettings.GetFloat("rate_switch"), 0.0f);
    }
}

}  // namespace
}  // namespace servicestest
