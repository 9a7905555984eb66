// The game's thirteen sound effects, synthesised from tones and filtered noise.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace assetgen {

struct SoundEffect {
    std::string name;            // file name without ".wav"
    std::vector<float> samples;  // mono, 44.1 kHz, normalised
};

// Names of the effects, in the order the sound manager lists them.
const std::vector<std::string>& SoundNames();

// Synthesises one effect by name; an unknown name gives an empty effect.
SoundEffect SynthesizeSound(const std::string& name);

// Writes "<dir>/<name>.wav" for every effect; false when a file could not be written.
bool WriteSounds(const std::filesystem::path& dir, int threads);

}  // namespace assetgen
