#include "engine/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Writes a mono 16-bit PCM WAV file with a sine tone.
void WriteWav(const fs::path& file, double seconds, int rate = 44100) {
    const auto samples = static_cast<std::uint32_t>(seconds * rate);
    std::vector<std::int16_t> pcm(samples);
    for (std::uint32_t i = 0; i < samples; ++i)
        pcm[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440.0 * i / rate));
    const std::uint32_t dataBytes = samples * 2;
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    out.write(reinterpret_cast<const char*>(pcm.data()), dataBytes);
}

class PlatformAudio : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kx_audio_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        tone_ = dir_ / "tone.wav";
        WriteWav(tone_, 0.5);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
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
    EXPECT_EQ(audio->Play(*clip), -1);
}

TEST_F(PlatformAudio, UnreadableFilesGiveNoClip) {
    auto audio = engine::Audio::Open();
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
        audio->Play(*clip);
    }
    // The mixer is closed; releasing the clip now must not touch it (the sanitizers watch).
    clip.reset();
}

TEST_F(PlatformAudio, WithoutADeviceEverythingIsSilent) {
    const char* saved = std::getenv("SDL_AUDIODRIVER");
    std::string previous = saved ? saved : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto audio = engine::Audio::Open();
    if (saved) setenv("SDL_AUDIODRIVER", previous.c_str(), 1); else unsetenv("SDL_AUDIODRIVER");

    EXPECT_FALSE(audio->IsOpen());
    auto clip = audio->Load(tone_);
    ASSERT_NE(clip, nullptr);  // the file exists, so callers can keep their clip tables
    EXPECT_EQ(audio->Play(*clip), -1);
    EXPECT_FALSE(audio->IsPlaying(0));
    audio->StopAll();
    EXPECT_EQ(audio->Load(dir_ / "absent.wav"), nullptr);
}

}  // namespace
