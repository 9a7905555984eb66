/*
 * Tests two ways of passing messages: a bus keyed by MsgType whose messages may carry one value of
 * varying type, and Messenger, whose static tables tie each name to one listener signature. Both
 * deliver synchronously, so a post or broadcast made inside a handler finishes before that handler
 * goes on; the trace vectors record this order. Because Messenger's state is shared by the whole
 * process, its tests clear the tables before and after each run.
 */
#include "engine/headless.h"
#include "engine/wall_clock.h"
#include "foundation/event_manager.h"
#include "foundation/kx_log.h"
#include "foundation/messenger.h"
#include "foundation/msg_type.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

TEST(EventManagerTest, NestedPostRunsInsideTheFirstAndCarriesData) {
    engine::HeadlessEngine headless;
    EventManager* bus = EventManager::Create();
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(EventManager::Create(), bus);

    // An undo-like chain: each delivery posts again until nothing is left.
    std::vector<std::string> trace;
    // Captured by reference and shared by the nested deliveries. It is already 0 when the first of
    // them returns, so all three log "return 0", not 0, 1, 2.
    int stepsLeft = 3;
    bus->AddListener(MsgType::Game_Undo, [&](const Message& m) {
        trace.push_back("undo " + std::to_string(stepsLeft));
        // Counting down before posting ends the recursion: 3 becomes 2 and posts, 2 becomes 1 and
        // posts, 1 becomes 0 and stops.
        if (--stepsLeft > 0) bus->PostMessage(MsgType::Game_Undo);
        trace.push_back("return " + std::to_string(stepsLeft));
    });
    bus->AddListener(MsgType::Game_StateChange, [&](const Message& m) {
        // The fallback -1 matches no State value, so a lost payload would show in the trace as
        // "state -1".
        trace.push_back("state " + std::to_string(m.Get<int>(-1)));
    });

    enum class State : int { UnStart = 0, Started = 1, Playing = 2 };
    bus->PostMessage(MsgType::Game_Undo);
    trace.push_back("posted");
    bus->PostMessageData(MsgType::Game_StateChange, State::Playing);  // read back as int
    bus->PostMessage(MsgType::UI_Daily_Open);  // nobody listens: nothing happens

    const std::vector<std::string> expected = {"undo 3",   "undo 2",   "undo 1", "return 0",
                                               "return 0", "return 0", "posted", "state 2"};
    EXPECT_EQ(trace, expected);
}

TEST(EventManagerTest, RemovedHandlerNoLongerRunsAndMessageDataTypes) {
    MessageDispatcher bus;
    int calls = 0;
    const auto id = bus.AddListener(MsgType::UI_Menu_Hit, [&](const Message&) { ++calls; });
    bus.AddListener(MsgType::UI_Menu_Hit, [&](const Message& m) { EXPECT_FALSE(m.HasData()); });
    bus.PostMessage(MsgType::UI_Menu_Hit);
    // Removal goes by the id from AddListener and must take out only that handler; the second one
    // stays registered for the next post.
    bus.RemoveListener(MsgType::UI_Menu_Hit, id);
    bus.PostMessage(MsgType::UI_Menu_Hit);
    EXPECT_EQ(calls, 1);

    engine::CivilTime day{};
    bus.AddListener(MsgType::UI_Menu_DailyGame,
                    [&](const Message& m) { day = m.Get<engine::CivilTime>(); });
    bus.PostMessageData(MsgType::UI_Menu_DailyGame, std::any(engine::CivilTime{2024, 7, 9}));
    EXPECT_EQ(day, (engine::CivilTime{2024, 7, 9}));

    // A value of another type than asked for reads as the fallback.
    bool shown = true;
    bus.AddListener(MsgType::Game_ShowAutoComplete,
                    [&](const Message& m) { shown = m.Get<bool>(false); });
    // The value holds an int, and Get<bool> must not convert it: a conversion would give true.
    // Since shown starts as true, a handler that did not run would fail the check too.
    bus.PostMessageData(MsgType::Game_ShowAutoComplete, std::any(1));
    EXPECT_FALSE(shown);
}

TEST(MsgTypeTest, TwentySixDistinctNamesEachItsOwnValue) {
    // The set merges equal names, so 26 entries in both the set and the array mean there are no
    // duplicates.
    std::set<std::string> names(std::begin(MsgType::All), std::end(MsgType::All));
    EXPECT_EQ(names.size(), 26u);
    EXPECT_EQ(std::size(MsgType::All), 26u);
    EXPECT_EQ(std::string(MsgType::UI_Menu_NewWinableGame), "UI_Menu_NewWinableGame");
    EXPECT_EQ(std::string(MsgType::UI_Menu_Redo), "UI_Menu_Redo");
    EXPECT_EQ(std::string(MsgType::UI_Menu_DealNumber), "UI_Menu_DealNumber");
}

class MessengerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Messenger::eventTable.clear();
        Messenger::permanentMessages.clear();
    }
    // Handlers capture test locals by reference, so they must not stay registered for a later test
    // to call.
    void TearDown() override { SetUp(); }
};

TEST_F(MessengerTest, RefusedRegistrationLeavesTheOthersWorking) {
    KXLogCapture log;
    int got = 0;
    EXPECT_TRUE(
        Messenger::AddListener<int>("MESSAGE_ADSDK_ERROR_EVENT", [&](int code) { got += code; }));
    // The handler has no parameters while the name is already tied to int, so it is refused. If it
    // had been stored, got would not end at 22.
    EXPECT_FALSE(Messenger::AddListener<>("MESSAGE_ADSDK_ERROR_EVENT", [&] { got = -1000; }));
    EXPECT_TRUE(log.Contains(
        KXLog::Level::Error,
        "Attempting to add listener with inconsistent signature for event type "
        "MESSAGE_ADSDK_ERROR_EVENT. Current listeners have type Callback<int> and listener being "
        "added has type Callback"));
    EXPECT_TRUE(Messenger::AddListener<int>("MESSAGE_ADSDK_ERROR_EVENT",
                                            [&](int code) { got += 10 * code; }));

    // The two accepted listeners add 2 and 10 * 2, giving 22.
    Messenger::Broadcast("MESSAGE_ADSDK_ERROR_EVENT", 2);
    EXPECT_EQ(got, 22);

    // A broadcast of another signature reaches nobody and is logged; the caller goes on.
    Messenger::Broadcast("MESSAGE_ADSDK_ERROR_EVENT", std::string("x"), 1);
    EXPECT_EQ(got, 22);
    EXPECT_TRUE(
        log.Contains(KXLog::Level::Error,
                     "Broadcasting message \"MESSAGE_ADSDK_ERROR_EVENT\" but listeners have a "
                     "different signature than the broadcaster."));
    Messenger::Broadcast("nobody listens");
}

TEST_F(MessengerTest, NestedBroadcastAndTwoArguments) {
    std::vector<std::string> trace;
    Messenger::AddListener<std::string, int>("MESSAGE_ADSDK_EVENT", [&](std::string ad, int event) {
        trace.push_back(ad + ":" + std::to_string(event));
        // Runs the other listener to its end before returning, so "rewarded" lands between
        // "video:7" and "after".
        Messenger::Broadcast(KX::MessengerNames::MESSAGE_REWARDED_VIDEO_COMPLETE);
        trace.push_back("after");
    });
    Messenger::AddListener<>(KX::MessengerNames::MESSAGE_REWARDED_VIDEO_COMPLETE,
                             [&] { trace.push_back("rewarded"); });
    // The explicit std::string makes the argument types match the listener's signature; a bare
    // literal is a character array.
    Messenger::Broadcast("MESSAGE_ADSDK_EVENT", std::string("video"), 7);
    EXPECT_EQ(trace, (std::vector<std::string>{"video:7", "rewarded", "after"}));
}

TEST_F(MessengerTest, CleanupKeepsOnlyPermanentNamesAndRunsWhenTheHelperIsDisabled) {
    engine::HeadlessEngine headless;
    int permanent = 0, other = 0;
    // The mark belongs to the name, not to a handler, and is set here before the listener exists.
    Messenger::MarkAsPermanent("keep");
    Messenger::AddListener<>("keep", [&] { ++permanent; });
    Messenger::AddListener<>("drop", [&] { ++other; });
    ASSERT_NE(Messenger::messengerHelper, nullptr);

    Messenger::messengerHelper->SetEnabled(false);  // the helper's shutdown path
    Messenger::Broadcast("keep");
    Messenger::Broadcast("drop");
    EXPECT_EQ(permanent, 1);
    EXPECT_EQ(other, 0);
    // The entry itself must be gone, not just its handler, since a remaining one could still tie
    // the name to the old signature.
    EXPECT_EQ(Messenger::eventTable.count("drop"), 0u);

    // After a clean-up a name can be registered again with any signature.
    EXPECT_TRUE(Messenger::AddListener<int>("drop", [&](int v) { other = v; }));
    Messenger::Broadcast("drop", 5);
    EXPECT_EQ(other, 5);
}

}  // namespace
