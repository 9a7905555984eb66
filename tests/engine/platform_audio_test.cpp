/*
 * Opens the mixer, loads WAV files written into a temporary directory and checks what Load and
 * Play return. Load gives a shared clip or null, and Play gives a channel index or -1. The fixture
 * writes a half-second tone before each test, and the last test swaps the audio driver's
 * environment variable to run with no device.
 */
#include "engine/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "common/test_wav.h"

namespace {

namespace fs = std::filesystem;

class PlatformAudio : public ::testing::Test {
protected:
    void SetUp() override {
        tone_ = dir_ / "tone.wav";
        kxtest::WriteToneWav(tone_, 0.5);
    }
    kxtest::TempDir dir_{"kx_audio"};
    fs::path tone_;
};

TEST_F(PlatformAudio, LoadsAndPlaysAClipOnTheDummyDevice) {
    auto audio = engine::Audio::Open(4);
    ASSERT_TRUE(audio->IsOpen());
    EXPECT_EQ(audio->Channels(), 4);

    auto clip = audio->Load(tone_);
    ASSERT_NE(clip, nullptr);
    EXPECT_NEAR(clip->Seconds(), 0.5, 0.01);

    int channel = audio->Play(*clip, 0.5f);
    ASSERT_GE(channel, 0);
    EXPECT_TRUE(audio->IsPlaying(channel));
    audio->StopAll();
    EXPECT_FALSE(audio->IsPlaying(channel));
}

// The mixer works in the form of the game's sound files (mono, 16 bits, 44.1 kHz), so a clip
// keeps its file's very samples and no converted copy of them; a clip of another rate is
// converted to that form.
TEST_F(PlatformAudio, AClipKeepsItsFilesSamplesAsTheyAre) {
    auto audio = engine::Audio::Open(2);
    ASSERT_TRUE(audio->IsOpen());
    auto clip = audio->Load(tone_);
    ASSERT_NE(clip, nullptr);
    std::ifstream in(tone_, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A plain PCM WAV file has 44 bytes of header before its samples; the comparison relies on the
    // tone file having no other chunks.
    constexpr size_t kHeader = 44;
    ASSERT_GT(file.size(), kHeader);
    ASSERT_EQ(clip->Bytes(), file.size() - kHeader);
    EXPECT_EQ(std::memcmp(clip->Samples(), file.data() + kHeader, clip->Bytes()), 0);

    const fs::path slow = dir_ / "slow.wav";
    kxtest::WriteToneWav(slow, 0.5, 22050);
    auto converted = audio->Load(slow);
    ASSERT_NE(converted, nullptr);
    // Half a second at 44100 samples of 2 bytes is 44100 bytes, twice what the 22050 Hz file
    // holds; the 64 bytes leave room for rounding in the conversion.
    EXPECT_NEAR(double(converted->Bytes()), 0.5 * engine::Audio::kFrequency * 2, 64);
    EXPECT_NEAR(converted->Seconds(), 0.5, 0.01);
    EXPECT_GE(audio->Play(*converted), 0);
}

TEST_F(PlatformAudio, EveryChannelBusyPlaysNothing) {
    auto audio = engine::Audio::Open(2);
    ASSERT_TRUE(audio->IsOpen());
    auto clip = audio->Load(tone_);
    ASSERT_NE(clip, nullptr);
    int first = audio->Play(*clip);
    int second = audio->Play(*clip);
    EXPECT_GE(first, 0);
    EXPECT_GE(second, 0);
    EXPECT_NE(first, second);
    // The half-second tones are still playing, so no channel is free, and Play takes none over.
    EXPECT_EQ(audio->Play(*clip), -1);
}

TEST_F(PlatformAudio, UnreadableFilesGiveNoClip) {
    auto audio = engine::Audio::Open();
    // The temporary stream closes at the end of this statement, so the text is written out before
    // Load reads it.
    std::ofstream(dir_ / "garbage.wav") << "this is not a sound";
    EXPECT_EQ(audio->Load(dir_ / "absent.wav"), nullptr);
    EXPECT_EQ(audio->Load(dir_ / "garbage.wav"), nullptr);
}

TEST_F(PlatformAudio, ClipMayOutliveTheDevice) {
    std::shared_ptr<engine::SoundClip> clip;
    {
        auto audio = engine::Audio::Open();
        clip = audio->Load(tone_);
        ASSERT_NE(clip, nullptr);
        // The clip is left playing when the device closes at the end of the block.
        audio->Play(*clip);
    }
    // The mixer is closed; releasing the clip now must not touch it (the sanitizers watch).
    clip.reset();
}

TEST_F(PlatformAudio, WithoutADeviceEverythingIsSilent) {
    const char* saved = std::getenv("SDL_AUDIODRIVER");
    // Copied because setenv may invalidate the pointer that getenv returned.
    std::string previous = saved ? saved : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto audio = engine::Audio::Open();
    // Restored before the first check, so a failed assertion can't leave other tests without a
    // driver.
    if (saved) setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");

    EXPECT_FALSE(audio->IsOpen());
    auto clip = audio->Load(tone_);
    ASSERT_NE(clip, nullptr);  // the file exists, so callers can keep their clip tables
    EXPECT_EQ(audio->Play(*clip), -1);
    EXPECT_FALSE(audio->IsPlaying(0));
    audio->StopAll();
    EXPECT_EQ(audio->Load(dir_ / "absent.wav"), nullptr);
}

}  // namespace
