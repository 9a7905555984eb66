#pragma once
// SoundManager: plays the game's short sound effects by name (the names of SoundRes).
//
// Created on first use (Instance()) and kept for the whole run. At creation every effect is
// decoded once from "Sound/<name>.wav" through the engine's resources and audio, so playing
// costs no file access. A missing or undecodable file is logged once, at creation, and that
// effect stays silent; the game plays on.
//
// Sound can be switched off by the player. The sound manager sits below the settings, so it
// asks a replaceable switch: by default the stored "Setting_Sound_1" (on when never stored).
// While it answers false, PlaySound does nothing at all: no playing and no log line.
//
// Overlapping requests each get their own mixer channel; a new request never stops a playing
// one. The channels used so far form the pool (`sourceList`), which grows to the largest
// number of effects heard together and never shrinks; it is guarded by a lock.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/singleton.h"

namespace engine {
class Audio;
class Resources;
class SoundClip;
}  // namespace engine

class SoundManager : public Singleton<SoundManager> {
public:
    using SoundSwitch = std::function<bool()>;

    // `isPlaySound` answers whether sound is on (the scene hands in the setting's); empty reads
    // the stored setting.
    explicit SoundManager(SoundSwitch isPlaySound = {}) : isPlaySound_(std::move(isPlaySound)) {}
    // Replaces the sound switch (nullptr restores the stored setting).
    void SetSoundSwitch(SoundSwitch isPlaySound);
    bool IsPlaySound() const;

    // Plays the effect once if sound is on. Answers the channel, or -1 when nothing played
    // (sound off, an unknown or unloaded name, no free channel, no audio device).
    int PlaySound(std::string_view name);

    const std::vector<std::string>& AudioFileList() const { return audioFileList; }
    bool IsLoaded(std::string_view name) const;
    // Channels in the pool so far.
    size_t PoolSize() const;

protected:
    void Init() override;

private:
    // Decodes every effect of audioFileList; called once, by Init.
    void Load();

    std::vector<std::string> audioFileList;
    std::map<std::string, std::shared_ptr<engine::SoundClip>, std::less<>> cachedAudios;
    mutable std::mutex sourceListMutex;
    mutable std::mutex switchMutex_;
    SoundSwitch isPlaySound_;
    std::vector<int> sourceList;
    engine::Audio* audio_ = nullptr;
};
