/*
 * Decodes the sound effects once and plays them by name on the mixer's channels. Init copies the
 * name list and calls Load, which fills cachedAudios; PlaySound then checks the switch, looks the
 * clip up and starts it. Two separate locks guard the switch and the channel pool.
 */
#include "presentation/sound_manager.h"

#include <algorithm>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/resources.h"
#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/prefs_key.h"
#include "presentation/sound_res.h"

void SoundManager::SetSoundSwitch(SoundSwitch isPlaySound) {
    std::lock_guard lock(switchMutex_);
    isPlaySound_ = std::move(isPlaySound);
}

bool SoundManager::IsPlaySound() const {
    SoundSwitch isPlaySound;
    {
        std::lock_guard lock(switchMutex_);
        // The switch is copied under the lock but called after its release, so it may itself call
        // SetSoundSwitch without deadlock.
        isPlaySound = isPlaySound_;
    }
    if (isPlaySound) return isPlaySound();
    return KXPlayerPrefs::GetBool(PrefsKey::Setting_Sound_1, true);
}

void SoundManager::Init() {
    audioFileList.assign(SoundRes::All.begin(), SoundRes::All.end());
    Load();
}

void SoundManager::Load() {
    engine::Engine& engine = engine::Current();
    audio_ = engine.audio;
    if (!audio_ || !engine.resources) {
        KXLog::Warning("SoundManager: no {} installed, sound effects stay silent",
                       audio_ ? "resources" : "audio");
        // Leaves cachedAudios empty, so each later PlaySound finds no clip and answers -1.
        return;
    }
    for (const std::string& name : audioFileList) {
        // The extension is given apart from the name: "undo" is resolved as "Sound/undo" with
        // ".wav".
        auto file = engine.resources->Resolve("Sound/" + name, {".wav"});
        if (!file) {
            KXLog::Warning("SoundManager: missing sound file Sound/{}.wav, effect skipped", name);
            continue;
        }
        std::shared_ptr<engine::SoundClip> clip = audio_->Load(*file);
        if (!clip) {
            KXLog::Warning("SoundManager: cannot decode {}, effect skipped", file->string());
            continue;
        }
        cachedAudios.emplace(name, std::move(clip));
    }
}

bool SoundManager::IsLoaded(std::string_view name) const {
    return cachedAudios.find(name) != cachedAudios.end();
}

size_t SoundManager::PoolSize() const {
    std::lock_guard lock(sourceListMutex);
    return sourceList.size();
}

int SoundManager::PlaySound(std::string_view name) {
    if (!IsPlaySound()) return -1;
    KXLog::Debug("SoundManager PlaySound:{}", name);
    auto it = cachedAudios.find(name);
    if (it == cachedAudios.end() || !audio_) return -1;

    // The mixer starts the clip on its first idle channel; the lock keeps two requests that
    // arrive together from racing on the pool.
    std::lock_guard lock(sourceListMutex);
    int channel = audio_->Play(*it->second, 1.0f);
    // A channel that has finished can be handed out again, so it is added only if new: answers 0,
    // 1, 0 leave a pool of two. A negative answer means nothing started and is not pooled.
    if (channel >= 0 &&
        std::find(sourceList.begin(), sourceList.end(), channel) == sourceList.end())
        sourceList.push_back(channel);
    return channel;
}
