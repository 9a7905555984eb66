/*
 * Checks the WAV encoder byte by byte, then the synthesized effects as sample values. The small
 * readers below pick little-endian numbers out of the encoded bytes, so the expected header fields
 * and samples are stated independently of the encoder. The effect tests look at length, loudness
 * and the final sample, and encode two separate syntheses to compare them exactly.
 */
#include "wav.h"
#include "sounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace assetgen {
namespace {

// The top byte is widened to unsigned first: it would otherwise promote to int, and a value of
// 0x80 or more shifted by 24 would run into the sign bit.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
// Samples follow the 44-byte header, two bytes each, so index 1 is read at byte 46. The cast
// restores the sign: 0xC000 becomes -16384.
int16_t Sample(const std::vector<uint8_t>& b, size_t index) {
    return static_cast<int16_t>(U16(b, 44 + 2 * index));
}

TEST(Wav, HeaderDescribesSixteenBitPcm) {
    struct Case {
        int channels;
        size_t samples;
    };
    // The sample count covers both channels together: 882 stereo samples are 441 frames, 1764 data
    // bytes and a file of 1808 bytes. The zero case expects a bare header.
    for (Case c : {Case{1, 0}, Case{1, 441}, Case{2, 882}}) {
        SCOPED_TRACE(c.channels);
        std::vector<uint8_t> wav = EncodeWav(std::vector<float>(c.samples, 0.25f), c.channels);
        ASSERT_EQ(wav.size(), 44 + 2 * c.samples);
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        // The RIFF size leaves out its own four bytes and the four of the tag before it.
        EXPECT_EQ(U32(wav, 4), wav.size() - 8);
        EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(U16(wav, 20), 1);  // PCM
        EXPECT_EQ(U16(wav, 22), c.channels);
        EXPECT_EQ(U32(wav, 24), 44100u);
        EXPECT_EQ(U32(wav, 28), 44100u * 2 * c.channels);
        EXPECT_EQ(U16(wav, 32), 2 * c.channels);
        EXPECT_EQ(U16(wav, 34), 16);
        EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
        EXPECT_EQ(U32(wav, 40), 2 * c.samples);
    }
}

TEST(Wav, SamplesAreRoundedAndClampedNotWrapped) {
    std::vector<uint8_t> wav = EncodeWav({0.0f, 0.5f, -0.5f, 1.0f, 1.7f, -1.0f, -3.0f}, 1);
    // These values fit a scale of 32767 with halves rounded away from zero: 0.5 gives 16383.5,
    // hence 16384. Anything beyond full scale stops at 32767 or -32767.
    const int16_t expected[] = {0, 16384, -16384, 32767, 32767, -32767, -32767};
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(Sample(wav, i), expected[i]) << i;
}

TEST(Wav, NormalizeReachesThePeakAndLeavesSilenceAlone) {
    std::vector<float> loud{0.1f, -2.0f, 1.0f};
    Normalize(loud, 0.8f);
    // The peak is taken by magnitude, so -2.0 sets the gain to 0.8 / 2.0 = 0.4 and 0.1 becomes
    // 0.04.
    EXPECT_FLOAT_EQ(loud[1], -0.8f);
    EXPECT_FLOAT_EQ(loud[0], 0.04f);
    std::vector<float> silence(10, 0.0f);
    // Silence has a peak of zero, from which no gain can be computed.
    Normalize(silence, 0.8f);
    for (float s : silence) EXPECT_EQ(s, 0.0f);
}

TEST(Sounds, EveryEffectIsShortAudibleAndUnclipped) {
    ASSERT_EQ(SoundNames().size(), 13u);
    for (const std::string& name : SoundNames()) {
        SCOPED_TRACE(name);
        SoundEffect effect = SynthesizeSound(name);
        ASSERT_FALSE(effect.samples.empty());
        double seconds = effect.samples.size() / double(kSampleRate);
        EXPECT_GT(seconds, 0.05);
        EXPECT_LT(seconds, 2.5);
        float peak = 0;
        double energy = 0;
        for (float s : effect.samples) {
            peak = std::max(peak, std::fabs(s));
            energy += double(s) * s;
        }
        EXPECT_GE(peak, 0.4f);
        EXPECT_LE(peak, 0.9f);                                       // headroom below full scale
        EXPECT_GT(std::sqrt(energy / effect.samples.size()), 0.01);  // not a lone click
        // Effects end in silence rather than on a click.
        EXPECT_LT(std::fabs(effect.samples.back()), 1e-3f);
    }
}

TEST(Sounds, SynthesisIsDeterministic) {
    for (const char* name : {"new_deal-wav", "card-fireworks"}) {
        // Any noise in an effect must therefore come out the same on every synthesis.
        EXPECT_EQ(EncodeWav(SynthesizeSound(name).samples, 1),
                  EncodeWav(SynthesizeSound(name).samples, 1))
            << name;
    }
    EXPECT_TRUE(SynthesizeSound("no-such-effect").samples.empty());
}

}  // namespace
}  // namespace assetgen
