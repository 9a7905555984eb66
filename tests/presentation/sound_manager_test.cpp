/*
 * Runs SoundManager against a headless engine whose Sound folder holds one tone file per effect,
 * except one that is missing and one that is not a wave file. SetUp builds the folder, mixer and
 * resources and hands them to the engine as plain pointers, so each test can change the
 * preferences or take the audio away before it creates a manager. The tests then follow requests
 * through PlaySound: a channel number of 0 or more means a sound started, -1 means nothing played.
 * PoolSize and the captured log show what a request left behind. Tests that need a sound really
 * playing skip themselves when the mixer could not open.
 */
#include "presentation/sound_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "common/test_wav.h"
#include "engine/audio.h"
#include "engine/headless.h"
#include "engine/preferences.h"
#include "engine/resources.h"
#include "foundation/kx_log.h"
#include "foundation/prefs_key.h"
#include "presentation/sound_res.h"

namespace {

namespace fs = std::filesystem;

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "Sound");
        // Every effect but two: "undo" is missing and "new_record" is not a sound at all.
        for (const char* name : SoundRes::All) {
            std::string n = name;
            if (n == SoundRes::undo) continue;
            // The file exists but cannot be decoded, which is a different failure from the absent
            // "undo" file; both must end up as not loaded.
            if (n == SoundRes::new_record) {
                std::ofstream(dir_ / "Sound" / (n + ".wav")) << "not a wave file";
                continue;
            }
            kxtest::WriteToneWav(dir_ / "Sound" / (n + ".wav"), 1.5, 44100, 330.0, 6000.0);
        }
        audio_ = engine::Audio::Open(8);
        resources_ = std::make_unique<engine::Resources>(std::vector<fs::path>{dir_.path()});
        // The engine only borrows the preferences, resources and mixer set below, so the fixture
        // has to keep them alive until TearDown has reset the engine.
        engine_ = std::make_unique<engine::HeadlessEngine>();
        (*engine_)->preferences = &prefs_;
        (*engine_)->resources = resources_.get();
        (*engine_)->audio = audio_.get();
    }
    void TearDown() override {
        engine_.reset();  // the manager and its clips go before the mixer closes
        audio_.reset();
    }

    kxtest::TempDir dir_{"kx_sound"};
    engine::Preferences prefs_;
    std::unique_ptr<engine::Audio> audio_;
    std::unique_ptr<engine::Resources> resources_;
    std::unique_ptr<engine::HeadlessEngine> engine_;
};

TEST_F(SoundManagerTest, PreloadsEveryEffectAndReportsEachBadFileOnce) {
    // The capture starts before Create, because the warnings about the two bad files come while
    // the effects are preloaded.
    KXLogCapture log;
    SoundManager* sounds = SoundManager::Create();
    ASSERT_NE(sounds, nullptr);
    // The comparison is exact in both content and order, so an added, renamed or moved effect must
    // be changed here too. Bad files stay in the list: eleven of these thirteen names load.
    const std::vector<std::string> expected{"achievement",
                                            "card_error-wav",
                                            "cardbacksite-wav",
                                            "draw_card1-wav",
                                            "draw_card3-wav",
                                            "main_menu_slide_in-wav",
                                            "main_menu_slide_out-wav",
                                            "new_deal-wav",
                                            "new_record",
                                            "place_card-wav",
                                            "undo",
                                            "victory-wav",
                                            "card-fireworks"};
    EXPECT_EQ(sounds->AudioFileList(), expected);
    for (const std::string& name : expected)
        EXPECT_EQ(sounds->IsLoaded(name), name != "undo" && name != "new_record") << name;
    EXPECT_TRUE(log.Contains(KXLog::Level::Warning, "Sound/undo.wav"));
    EXPECT_TRUE(log.Contains(KXLog::Level::Warning, "new_record"));
    // Taken after the preload, this count is the baseline for proving that the six failed requests
    // below add no warning.
    const int warnings = log.Count(KXLog::Level::Warning);

    // Asking for the bad effects later plays nothing and reports nothing new.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sounds->PlaySound(SoundRes::undo), -1);
        EXPECT_EQ(sounds->PlaySound(SoundRes::new_record), -1);
    }
    EXPECT_EQ(log.Count(KXLog::Level::Warning), warnings);
    EXPECT_EQ(log.Count(KXLog::Level::Error), 0);
}

TEST_F(SoundManagerTest, SoundSwitchedOffPlaysAndLogsNothing) {
    struct Case {
        const char* what;
        bool injected;
    };
    // Both rounds share the fixture's preferences, so the 0 stored in the first round is still
    // there when the second begins.
    for (Case c : {Case{"stored setting off", false}, Case{"injected switch off", true}}) {
        SCOPED_TRACE(c.what);
        SoundManager* sounds = SoundManager::Create();
        if (c.injected) {
            // The stored 0 is removed so that only the injected function can be what keeps this
            // round silent.
            prefs_.DeleteKey(PrefsKey::Setting_Sound_1);
            sounds->SetSoundSwitch([] { return false; });
        } else {
            // With no injected function the stored setting decides, and 0 means off.
            sounds->SetSoundSwitch(nullptr);
            prefs_.SetInt(PrefsKey::Setting_Sound_1, 0);
        }
        // Starting the capture after Create keeps the preload warnings out of it; otherwise the
        // log could not be empty.
        KXLogCapture log;
        EXPECT_EQ(sounds->PlaySound(SoundRes::place_card), -1);
        EXPECT_EQ(sounds->PlaySound(SoundRes::victory), -1);
        EXPECT_TRUE(log.Lines().empty());
        // A refused request must not take a channel, so the pool has not grown at all.
        EXPECT_EQ(sounds->PoolSize(), 0u);
    }
}

TEST_F(SoundManagerTest, SoundIsOnWhenTheSettingWasNeverStored) {
    if (!audio_->IsOpen()) GTEST_SKIP() << "no audio device, not even the dummy one";
    SoundManager* sounds = SoundManager::Create();
    KXLogCapture log;
    // No test code has stored the setting in this fixture, so an absent key has to count as on.
    EXPECT_GE(sounds->PlaySound(SoundRes::place_card), 0);
    EXPECT_TRUE(log.Contains(KXLog::Level::Debug, "SoundManager PlaySound:place_card-wav"));
}

TEST_F(SoundManagerTest, OverlappingRequestsEachGetAChannelAndThePoolNeverShrinks) {
    if (!audio_->IsOpen()) GTEST_SKIP() << "no audio device, not even the dummy one";
    SoundManager* sounds = SoundManager::Create();
    const int first = sounds->PlaySound(SoundRes::new_deal);
    const int second = sounds->PlaySound(SoundRes::new_deal);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    // The second request comes while the first sound still plays, so it needs a channel of its own
    // and the pool grows to 2.
    EXPECT_NE(first, second);
    EXPECT_TRUE(audio_->IsPlaying(first)) << "a new request must not stop a playing one";
    EXPECT_TRUE(audio_->IsPlaying(second));
    EXPECT_EQ(sounds->PoolSize(), 2u);

    // Stopping everything leaves both channels idle. The third request must then take one of them,
    // keeping the size at 2 where a new channel would make it 3.
    audio_->StopAll();
    EXPECT_GE(sounds->PlaySound(SoundRes::place_card), 0);
    EXPECT_EQ(sounds->PoolSize(), 2u) << "an idle channel of the pool is used again";
}

TEST_F(SoundManagerTest, UnknownNamePlaysNothing) {
    SoundManager* sounds = SoundManager::Create();
    EXPECT_EQ(sounds->PlaySound("no-such-effect"), -1);
    EXPECT_EQ(sounds->PlaySound(""), -1);
    EXPECT_EQ(sounds->PoolSize(), 0u);
}

TEST_F(SoundManagerTest, WithoutAudioInstalledTheGameStaysSilent) {
    (*engine_)->audio = nullptr;
    // Only the engine's pointer was cleared, before Create; the fixture still owns the mixer. The
    // manager must warn, load nothing and answer -1 instead of failing.
    KXLogCapture log;
    SoundManager* sounds = SoundManager::Create();
    EXPECT_TRUE(log.Contains(KXLog::Level::Warning, "SoundManager"));
    EXPECT_FALSE(sounds->IsLoaded(SoundRes::place_card));
    EXPECT_EQ(sounds->PlaySound(SoundRes::place_card), -1);
}

}  // namespace
