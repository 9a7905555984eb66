// 16-bit PCM WAV encoding and the normalisation applied to every synthesised effect.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace assetgen {

constexpr int kSampleRate = 44100;

// Scales the samples so that the loudest one reaches `peak` (0..1); silence stays silence.
void Normalize(std::vector<float>& samples, float peak);

// Interleaved float samples in [-1, 1] (clamped) to a complete RIFF/WAVE file image.
std::vector<uint8_t> EncodeWav(const std::vector<float>& samples, int channels,
                               int sampleRate = kSampleRate);

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace assetgen
