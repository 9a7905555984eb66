#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "analytics/data_remote_config.h"
#include "analytics/kx_firestore.h"
#include "common/temp_dir.h"
#include "engine/headless.h"
#include "engine/preferences.h"
#include "engine/wall_clock.h"
#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "services/doc_store.h"

namespace {

using KX::KXFirestore;
using nlohmann::json;

// One run of the game: a preference store on the test's file, an engine, the document store.
// The next run keeps only what the previous one flushed.
class CloudRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::SetWallClock(&clock_);
        StartRun();
    }
    void TearDown() override {
        EndRun();
        engine::SetWallClock(nullptr);
    }
    void StartRun() {
        prefs_ = std::make_unique<engine::Preferences>(dir_ / "prefs.sqlite");
        KXPlayerPrefs::Bind(prefs_.get());
        headless_ = std::make_unique<engine::HeadlessEngine>();
        store_ = std::make_unique<services::DocumentStore>(dir_ / "documents.sqlite",
                                                           &headless_->engine());
    }
    // Reverse of StartRun: the document store was given the engine's address and must go before
    // it, and the preferences are unbound before they are destroyed.
    void EndRun() {
        store_.reset();
        headless_.reset();
        KXPlayerPrefs::Bind(nullptr);
        prefs_.reset();
    }
    void Restart() {
        EndRun();
        StartRun();
    }

    // The analytics client's answer arrives in the next frame, as a real one would.
    KX::KXFirestoreServices Services(bool firebaseReady = true) {
        KX::KXFirestoreServices s;
        s.store = store_.get();
        // firebaseDown_ is read at each call, so a test can take Firebase down after the instance
        // id has arrived; firebaseReady is fixed when the services are made.
        s.firebaseReady = [this, firebaseReady] { return firebaseReady && !firebaseDown_; };
        s.requestAppInstanceId = [this](std::function<void(const std::string&)> answer) {
            ++asked_;
            // The id carries the question's number, and asked_ is not reset by Restart. A needless
            // second question would therefore show up as "instance-2", even in a later run.
            headless_->engine().Post(
                [answer, id = "instance-" + std::to_string(asked_)] { answer(id); });
        };
        return s;
    }
    // Runs frames until the document store has delivered every completion.
    void Settle() {
        // The limit turns a completion that never comes into failed expectations instead of a
        // hang. It uses the steady clock because the test's wall clock moves only by hand.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // At least one frame runs even with nothing pending, which is enough to deliver a posted
        // instance id.
        do {
            headless_->Run(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (store_->Pending() > 0 && std::chrono::steady_clock::now() < giveUp);
        // One more frame runs work that the last completion may have posted.
        headless_->Run(1);
    }

    // Half a minute before midnight, 3 February 2025; the record's first_login of "20250203" comes
    // from this date.
    engine::ManualWallClock clock_{{2025, 2, 3, 23, 59, 30}};
    kxtest::TempDir dir_{"kx-cloud"};
    std::unique_ptr<engine::Preferences> prefs_;
    std::unique_ptr<engine::HeadlessEngine> headless_;
    std::unique_ptr<services::DocumentStore> store_;
    int asked_ = 0;
    bool firebaseDown_ = false;
};

// Create already asks for the id, so the Init that follows is the second request within the same
// run.
TEST_F(CloudRecordTest, TheInstanceIdIsAskedForOnceAndKeptAcrossRuns) {
    KXFirestore* firestore = KXFirestore::Create(Services());
    firestore->Init();  // again, before the answer: no second question
    EXPECT_EQ(asked_, 1);
    EXPECT_TRUE(firestore->firebaseInstanceId.empty());
    headless_->Run(1);
    EXPECT_EQ(firestore->firebaseInstanceId, "instance-1");
    // Without this flush the restart would lose the id and the next run would have to ask again.
    KXPlayerPrefs::Save();

    Restart();
    firestore = KXFirestore::Create(Services());
    firestore->Init();
    EXPECT_EQ(asked_, 1) << "a stored id is never asked for again";
    EXPECT_EQ(firestore->firebaseInstanceId, "instance-1");
    EXPECT_EQ(KXPlayerPrefs::GetString(KXFirestore::Prefs_FrebaseInstanceId), "instance-1");
}

TEST_F(CloudRecordTest, NoQuestionWhileFirebaseIsNotReady) {
    KXFirestore* firestore = KXFirestore::Create(Services(/*firebaseReady=*/false));
    // Two frames leave time for an answer, had a question been posted by mistake.
    headless_->Run(2);
    EXPECT_EQ(asked_, 0);
    EXPECT_TRUE(firestore->firebaseInstanceId.empty());
    EXPECT_FALSE(KXPlayerPrefs::HasKey(KXFirestore::Prefs_FrebaseInstanceId));
}

TEST_F(CloudRecordTest, TheRecordHoldsExactlyItsFourFieldsMergedIntoTheDocument) {
    KXFirestore* firestore = KXFirestore::Create(Services());
    headless_->Run(1);
    // Puts a foreign field into the same document first; a write that replaced the document
    // instead of merging would lose "kept".
    ASSERT_TRUE(store_->SetMerge("is", "instance-1", {{"kept", "by merge"}}).ok);
    int called = 0;
    firestore->SetAdId("user-guid", "ad-id-123", [&] { ++called; });
    EXPECT_EQ(called, 0) << "the callback waits for the write";
    Settle();
    EXPECT_EQ(called, 1);
    EXPECT_EQ(store_->Get("is", "instance-1"), json({{"platform", "Android"},
                                                     {"uid", "user-guid"},
                                                     {"adid", "ad-id-123"},
                                                     {"first_login", "20250203"},
                                                     {"kept", "by merge"}}));
    EXPECT_EQ(store_->Documents("is"), std::vector<std::string>{"instance-1"});
}

TEST_F(CloudRecordTest, IdentifiersNeverReachTheLogInTheClear) {
    // Capturing starts before Create, so the lines logged while the id is fetched are searched
    // too.
    KXLogCapture log;
    KXFirestore* firestore = KXFirestore::Create(Services());
    headless_->Run(1);
    firestore->SetAdId("user-guid-secret", "ad-id-secret", [] {});
    Settle();
    // Without a successful write in the log, the loop below could pass merely because nothing was
    // logged.
    ASSERT_TRUE(log.Contains("KXFirestore SetAsync Success! "));
    for (const KXLog::Line& line : log.Lines()) {
        EXPECT_EQ(line.text.find("instance-1"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("secret"), std::string::npos) << line.text;
    }
    EXPECT_TRUE(log.Contains("KXFirestore SetAsync collectionName:is,id:"));
}

// One write that SetAsync must refuse. With idKnown false no frame runs before the call, so the
// instance id's answer is still waiting.
struct RefusedWrite {
    const char* name;
    bool firebaseReady;
    bool idKnown;
    std::string collection;
    json data;
    const char* message;
};

class CloudRecordRefusal : public CloudRecordTest,
                           public ::testing::WithParamInterface<RefusedWrite> {};

TEST_P(CloudRecordRefusal, LogsWhyAndWritesNothing) {
    const RefusedWrite& c = GetParam();
    KXFirestore* firestore = KXFirestore::Create(Services());
    if (c.idKnown) headless_->Run(1);
    // Firebase goes down only after the id has arrived, so the FirebaseNotReady case is refused
    // for that reason alone.
    firebaseDown_ = !c.firebaseReady;
    KXLogCapture log;
    int called = 0;
    firestore->SetAsync(c.collection, c.data, [&] { ++called; });
    // In the NoInstanceIdYet case these frames do deliver the id, but the refused write is not
    // taken up again: the callback count stays 0.
    Settle();
    EXPECT_TRUE(log.Contains(KXLog::Level::Warning, c.message));
    EXPECT_EQ(called, 0);
    // A refused empty collection name has no collection to look into, so "is" is checked for a
    // stray write instead.
    EXPECT_TRUE(store_->Documents(c.collection.empty() ? "is" : c.collection).empty());
}

// A missing id and a Firebase that is down share one message, and a null json counts as empty data
// just like an empty object.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloudRecordRefusal,
    ::testing::Values(RefusedWrite{"FirebaseNotReady",
                                   false,
                                   true,
                                   "is",
                                   {{"uid", "u"}},
                                   "KXFirestore SetAsync Fail! Firebase Not Ready"},
                      RefusedWrite{"NoInstanceIdYet",
                                   true,
                                   false,
                                   "is",
                                   {{"uid", "u"}},
                                   "KXFirestore SetAsync Fail! Firebase Not Ready"},
                      RefusedWrite{"EmptyCollection",
                                   true,
                                   true,
                                   "",
                                   {{"uid", "u"}},
                                   "KXFirestore SetAsync Fail! collectionName is empty"},
                      RefusedWrite{"EmptyData", true, true, "is", json::object(),
                                   "KXFirestore SetAsync Fail! data is empty"},
                      RefusedWrite{"NoData", true, true, "is", json(),
                                   "KXFirestore SetAsync Fail! data is empty"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloudRecordTest, AnIdThatArrivesLateWritesNothingThatRunAndTheRecordTheNext) {
    KXFirestore* firestore = KXFirestore::Create(Services());
    // The ad network started before the analytics client answered.
    firestore->SyncAdIdOnce("user", "adid-1");
    // The id arrives during these frames, after the run's one try was already spent, so the second
    // call below writes nothing although the id is now known.
    Settle();
    EXPECT_TRUE(store_->Documents("is").empty());
    EXPECT_FALSE(KXPlayerPrefs::GetBool(KXFirestore::Prefs_SyncAdid, false));
    firestore->SyncAdIdOnce("user", "adid-1");  // one try per run
    Settle();
    EXPECT_TRUE(store_->Documents("is").empty());

    Restart();
    firestore = KXFirestore::Create(Services());
    // No frame has run since Create, so this write succeeds only because the id was on file. The
    // document's name confirms it: a fresh question would have been answered with "instance-2".
    firestore->SyncAdIdOnce("user", "adid-1");
    Settle();
    EXPECT_EQ(store_->Documents("is"), std::vector<std::string>{"instance-1"});
    EXPECT_TRUE(KXPlayerPrefs::GetBool(KXFirestore::Prefs_SyncAdid, false));

    // Once written, later runs leave the record alone, whatever the ad network reports.
    Restart();
    KXLogCapture log;
    firestore = KXFirestore::Create(Services());
    firestore->SyncAdIdOnce("another user", "adid-2");
    Settle();
    EXPECT_TRUE(log.Contains("OnISSdkInitSuccess! syncAdid:true"));
    // The document still holds "adid-1", so the second user's values did not reach it.
    EXPECT_EQ(store_->Get("is", "instance-1")->at("adid"), "adid-1");
}

TEST_F(CloudRecordTest, NoAdvertisingIdMeansNoRecordAndNoFlagThisRun) {
    KXFirestore* firestore = KXFirestore::Create(Services());
    headless_->Run(1);
    firestore->SyncAdIdOnce("user", "");
    firestore->SyncAdIdOnce("user", "adid-late");  // the run's one try is spent
    Settle();
    EXPECT_TRUE(store_->Documents("is").empty());
    // The key is absent rather than stored as false: a try without an advertising id leaves no
    // trace in the preferences.
    EXPECT_FALSE(KXPlayerPrefs::HasKey(KXFirestore::Prefs_SyncAdid));
}

struct RemoteNumber {
    double theme;
    double option;
    int expectedTheme;
    int expectedOption;
};

// Converting a double outside int's range is undefined in C++, so such values must be clamped
// first: 1e30 gives the largest int, -1e30 the smallest and NaN gives 0. Within the range the
// fraction is cut off, so -1.5 becomes -1 and not -2.
TEST(DataRemoteConfig, ReadsBothNumbersTruncatedTowardZero) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const RemoteNumber cases[] = {
        {0.9, 3.0, 0, 3},
        {2.7, -1.5, 2, -1},
        {1e30, -1e30, kMax, kMin},
        {std::nan(""), 5.99, 0, 5},
        {std::numeric_limits<double>::infinity(), 0.0, kMax, 0},
    };
    for (const RemoteNumber& c : cases) {
        // std::less<> lets find take the string_view key without building a string.
        std::map<std::string, double, std::less<>> values = {
            {DataRemoteConfig::kShowIntiAfterTheme, c.theme},
            {DataRemoteConfig::kShowIntiAfterOption, c.option}};
        DataRemoteConfig config([&](std::string_view key, double fallback) {
            auto it = values.find(key);
            return it == values.end() ? fallback : it->second;
        });
        config.Init();
        EXPECT_EQ(config.ShowIntiAfterTheme, c.expectedTheme) << c.theme;
        EXPECT_EQ(config.ShowIntiAfterOption, c.expectedOption) << c.option;
    }
    // Keys the configuration lacks take the default 0.
    DataRemoteConfig missing([](std::string_view, double fallback) { return fallback; });
    // Starting from 7 shows that Init writes the default over an old value, rather than leaving
    // the field alone.
    missing.ShowIntiAfterTheme = 7;
    missing.Init();
    EXPECT_EQ(missing.ShowIntiAfterTheme, 0);
    EXPECT_EQ(missing.ShowIntiAfterOption, 0);
}

}  // namespace
