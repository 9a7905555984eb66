/*
 * Scales float samples to a chosen peak, turns them into a WAV image in memory, and writes bytes
 * to disk. The steps share no state, and encoding clamps rather than scales, so normalising must
 * come first. The header is built byte by byte, independent of the host's byte order.
 */
#include "wav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace assetgen {

void Normalize(std::vector<float>& samples, float peak) {
    float loudest = 0;
    for (float s : samples) loudest = std::max(loudest, std::fabs(s));
    // Empty or near-silent input stops here, which avoids dividing by zero or blowing up noise.
    if (loudest <= 1e-9f) return;
    float gain = peak / loudest;
    for (float& s : samples) s *= gain;
}

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v & 0xff);
    out.push_back((v >> 8) & 0xff);
}

// Low half first: 88200 (0x00015888) becomes 88 58 01 00.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::vector<uint8_t> EncodeWav(const std::vector<float>& samples, int channels, int sampleRate) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own first 8 bytes, hence 44 - 8.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, channels);
    Put32(out, sampleRate);
    Put32(out, sampleRate * channels * 2);
    Put16(out, channels * 2);
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (float s : samples) {
        float clamped = std::clamp(s, -1.0f, 1.0f);
        // Symmetric scaling: -1 gives -32767, and 0.5 rounds to 16384.
        auto v = static_cast<int16_t>(std::lround(clamped * 32767.0f));
        Put16(out, static_cast<uint16_t>(v));
    }
    return out;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    // The error is ignored because a missing directory makes the open fail, which the stream check
    // below reports.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace assetgen
