/*
 * Opens the mixer, decodes sound files into clips and plays them on numbered channels. Open()
 * settles the sample format that Load() later uses to work out clip lengths. Load() hands out
 * shared clips but keeps only weak references, so a clip lives as long as its users hold it. Clips
 * and the Audio may go in either order, because the destructor takes the samples out of the
 * surviving clips before it closes the mixer.
 */
#include "engine/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <system_error>

namespace engine {

SoundClip::~SoundClip() {
    if (chunk_ != nullptr) Mix_FreeChunk(chunk_);
}

const uint8_t* SoundClip::Samples() const { return chunk_ ? chunk_->abuf : nullptr; }

size_t SoundClip::Bytes() const { return chunk_ ? chunk_->alen : 0; }

std::unique_ptr<Audio> Audio::Open(int channels) {
    std::unique_ptr<Audio> audio(new Audio());
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        spdlog::warn("audio: no audio subsystem ({}); sound is off", SDL_GetError());
        return audio;
    }
    Mix_Init(MIX_INIT_OGG);
    // No change of form allowed: SDL converts the mixed output for the device, so that clips
    // need no converted copy.
    if (Mix_OpenAudioDevice(kFrequency, AUDIO_S16SYS, kMixChannels, 1024, nullptr, 0) != 0) {
        // Undone here because ~Audio does nothing while open_ is false.
        spdlog::warn("audio: no audio device ({}); sound is off", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return audio;
    }
    int frequency = 0;
    Uint16 format = 0;
    int outChannels = 0;
    Mix_QuerySpec(&frequency, &format, &outChannels);
    audio->open_ = true;
    audio->frequency_ = frequency;
    // For mono 16-bit at 44100 Hz this is 44100 * 1 * 2 = 88200, so a clip of 44100 bytes lasts
    // 0.5 seconds.
    audio->bytesPerSecond_ =
        frequency * outChannels * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8);
    audio->channels_ = Mix_AllocateChannels(std::max(1, channels));
    return audio;
}

Audio::~Audio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    {
        std::lock_guard lock(clipsMutex_);
        for (auto& weak : clips_) {
            if (auto clip = weak.lock()) {
                Mix_FreeChunk(clip->chunk_);
                // Null tells ~SoundClip, which may run long after this, that nothing is left to
                // free.
                clip->chunk_ = nullptr;
            }
        }
        clips_.clear();
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::shared_ptr<SoundClip> Audio::Load(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        spdlog::warn("audio: sound file not found: {}", file.string());
        return nullptr;
    }
    auto clip = std::make_shared<SoundClip>(file);
    if (!open_) return clip;

    Mix_Chunk* chunk = Mix_LoadWAV(file.string().c_str());
    if (chunk == nullptr) {
        spdlog::warn("audio: cannot decode {}: {}", file.string(), Mix_GetError());
        return nullptr;
    }
    clip->chunk_ = chunk;
    if (bytesPerSecond_ > 0) clip->seconds_ = static_cast<double>(chunk->alen) / bytesPerSecond_;

    std::lock_guard lock(clipsMutex_);
    // Entries of dead clips are dropped on each load, so the list doesn't grow with every file
    // ever played.
    std::erase_if(clips_, [](const std::weak_ptr<SoundClip>& w) { return w.expired(); });
    clips_.push_back(clip);
    return clip;
}

int Audio::Play(const SoundClip& clip, float volume) {
    if (!open_ || clip.chunk_ == nullptr) return -1;
    int channel = Mix_GroupAvailable(-1);
    if (channel < 0) return -1;
    // A channel keeps its last volume, so it is set before each start. Rounded to the mixer's
    // 0..128: 0.7 gives 90.
    Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
    return Mix_PlayChannel(channel, clip.chunk_, 0);
}

bool Audio::IsPlaying(int channel) const {
    // The -1 of a failed Play() may be passed in and counts as not playing.
    if (!open_ || channel < 0 || channel >= channels_) return false;
    return Mix_Playing(channel) != 0;
}

void Audio::Stop(int channel) {
    if (!open_ || channel < 0 || channel >= channels_) return;
    Mix_HaltChannel(channel);
}

void Audio::StopAll() {
    if (open_) Mix_HaltChannel(-1);
}

}  // namespace engine
