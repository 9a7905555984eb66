#pragma once
// Sound output through SDL2_mixer: clips decoded once into memory, played on a fixed pool of
// mixer channels.
//
// The mixer works in one channel of 16-bit samples at 44.1 kHz, the form of the game's own
// sound files, so a clip keeps its file's samples as they are (a stereo or float copy would take
// two to four times the memory); SDL turns the mixed sound into whatever the device wants.
//
// When no audio device can be opened, Open() still answers an Audio object: it is silent,
// IsOpen() is false, Load() only checks that the file exists and every playing call does
// nothing. The game never needs to ask whether sound works.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

struct Mix_Chunk;

namespace engine {

class SoundClip {
public:
    explicit SoundClip(std::filesystem::path source) : source_(std::move(source)) {}
    ~SoundClip();
    SoundClip(const SoundClip&) = delete;
    SoundClip& operator=(const SoundClip&) = delete;

    const std::filesystem::path& Source() const { return source_; }
    // Length in seconds (0 for a clip of a silent Audio).
    double Seconds() const { return seconds_; }
    // The samples kept, in the mixer's form (none for a clip of a silent Audio).
    const uint8_t* Samples() const;
    size_t Bytes() const;

private:
    friend class Audio;
    std::filesystem::path source_;
    Mix_Chunk* chunk_ = nullptr;
    double seconds_ = 0;
};

class Audio {
public:
    // The mixer's form: mono, signed 16-bit samples in the machine's byte order.
    static constexpr int kFrequency = 44100;
    static constexpr int kMixChannels = 1;

    static std::unique_ptr<Audio> Open(int channels = 16);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    bool IsOpen() const { return open_; }

    // Decodes a sound file (WAV, OGG...). nullptr and a logged warning when it cannot be read.
    std::shared_ptr<SoundClip> Load(const std::filesystem::path& file);

    // Plays the clip once on a free channel with the volume 0..1. Answers the channel, or -1
    // when nothing was played (silent audio, every channel busy, a clip without data).
    int Play(const SoundClip& clip, float volume = 1.0f);
    bool IsPlaying(int channel) const;
    void Stop(int channel);
    void StopAll();
    int Channels() const { return channels_; }

private:
    Audio() = default;

    bool open_ = false;
    int channels_ = 0;
    int frequency_ = 0;
    int bytesPerSecond_ = 0;
    // Every clip handed out: their sample data must be released while the mixer is still open.
    std::mutex clipsMutex_;
    std::vector<std::weak_ptr<SoundClip>> clips_;
};

}  // namespace engine
