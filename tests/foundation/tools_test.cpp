#include "engine/headless.h"
#include "foundation/common_tools.h"
#include "foundation/kx_utils.h"
#include "foundation/singleton.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

TEST(CommonToolsTest, TimeString) {
    const struct {
        long long seconds;
        const char* text;
    } cases[] = {
        {0, "00:00"},       {59, "00:59"},      {60, "01:00"},        {3599, "59:59"},
        {3600, "01:00:00"}, {3661, "01:01:01"}, {86399, "23:59:59"},  {360000, "100:00:00"},
        {-5, "00:-05"},     {-61, "-01:-01"},   {-3600, "-01:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(CommonTools::TimeString(c.seconds), c.text) << c.seconds;
}

TEST(CommonToolsTest, DragThresholdFrameRateAndLists) {
    engine::HeadlessEngine headless(720, 1280, 420.0f);
    CommonTools::SetDragThresholdAndFrameRate(60);
    EXPECT_EQ(headless->GetInput().dragThreshold, 42.0f);
    EXPECT_EQ(headless->GetTime().targetFrameRate, 60);
    EXPECT_EQ(CommonTools::DragThresholdForDpi(96.0f), 10);
    EXPECT_EQ(CommonTools::DragThresholdForDpi(401.0f), 41);

    EXPECT_EQ(CommonTools::MinAtIntList({4, -2, 7}), -2);
    EXPECT_FALSE(CommonTools::LoadTextFile("").has_value());
    EXPECT_FALSE(CommonTools::LoadTextFile("/nonexistent/file").has_value());
}

class UtilsTest : public ::testing::Test {
protected:
    void TearDown() override { KX::Utils::SetRandomSource({}); }
};

TEST_F(UtilsTest, ShuffleSwapsWithEachDrawFromTheTop) {
    std::deque<int> draws = {0, 1, 0};
    std::vector<int> asked;
    KX::Utils::SetRandomSource([&](int n) {
        asked.push_back(n);
        const int k = draws.front();
        draws.pop_front();
        return k;
    });
    std::vector<int> list = {10, 11, 12, 13};
    KX::Utils::Shuffle(&list);
    // n=4: k=0 swaps [0],[3]; n=3: k=1 swaps [1],[2]; n=2: k=0 swaps [0],[1].
    EXPECT_EQ(list, (std::vector<int>{12, 13, 11, 10}));
    EXPECT_EQ(asked, (std::vector<int>{4, 3, 2}));

    std::vector<int> one = {7};
    KX::Utils::Shuffle(&one);
    EXPECT_EQ(one, std::vector<int>{7});
    EXPECT_EQ(asked.size(), 3u);  // no draw for a single element
    KX::Utils::Shuffle<int>(nullptr);
}

struct Counter : Singleton<Counter> {
    explicit Counter(int first = 0) : value(first) {}
    int value;
    int inits = 0;
    void Init() override { ++inits; }
};
struct Service : KX::Singleton<Service> {};

// Asks for the counter while the engine tears down, as a component's clean-up may.
struct AsksOnDestroy : engine::Component {
    Counter** seen = nullptr;
    void OnDestroy() override { *seen = Counter::Instance(); }
};

TEST(SingletonTest, MadeOnceByTheSceneAndAViewOfItUntilTheEngineGoes) {
    Counter* seenAtTeardown = reinterpret_cast<Counter*>(1);
    {
        engine::HeadlessEngine headless;
        {
            KXLogCapture log;
            EXPECT_EQ(Counter::Instance(), nullptr);  // nobody made it yet
            EXPECT_FALSE(Counter::Exists());
            EXPECT_EQ(log.Count(KXLog::Level::Warning), 1);
        }
        Counter* counter = Counter::Create(7);
        ASSERT_NE(counter, nullptr);
        EXPECT_EQ(counter->value, 7);
        EXPECT_EQ(Counter::Create(8), counter);  // once: a second Create answers the first
        EXPECT_EQ(Counter::Instance(), counter);
        EXPECT_EQ(counter->inits, 1);
        EXPECT_EQ(counter->node()->name, "(singleton) (anonymous namespace)::Counter");

        // Both names are the same kind.
        Service* service = Service::Create();
        ASSERT_NE(service, nullptr);
        EXPECT_EQ(service->node()->name, "(singleton) (anonymous namespace)::Service");
        EXPECT_EQ(Service::Instance(), service);

        // A quit request does not take them away: the last save on pause still needs them.
        headless->Quit();
        EXPECT_EQ(Service::Instance(), service);
        headless->CreateNode("Watcher")->AddComponent<AsksOnDestroy>()->seen = &seenAtTeardown;
    }
    // Asked for while the engine tore down: none was given; afterwards it is gone.
    EXPECT_EQ(seenAtTeardown, nullptr);
    EXPECT_FALSE(Counter::Exists());
    EXPECT_EQ(Counter::Instance(), nullptr);

    // A new engine gets new instances; an instance already in the scene is found, not doubled.
    engine::HeadlessEngine next;
    EXPECT_EQ(Counter::Create()->inits, 1);
    Service* placed = next->CreateNode("Services")->AddChild("Ads")->AddComponent<Service>();
    EXPECT_EQ(Service::Create(), placed);
}

}  // namespace
