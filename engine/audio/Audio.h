// Audio playback: music and one-shot clips with volume, stop and length.
//
// AudioSystem::Instance() owns the backend (SDL2_mixer, or the silent one for
// headless runs and tests; both report clip lengths and which voices are
// playing) and a cache of clips by address. Clips load from the data root:
// the address is a path below it with or without its extension (".ogg",
// ".wav", ".mp3", ".flac" are tried in that order). An address that has no
// file, or that is not a plain relative path (absolute, "..", backslashes),
// gets the address's generated placeholder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <unordered_map>

#include "engine/audio/AudioClip.h"

namespace engine {

// A playing sound. Voices are never reused: a handle of a finished voice
// stays "not playing".
struct VoiceId {
    uint64_t value = 0;  // 0: none
    bool valid() const { return value != 0; }
    bool operator==(const VoiceId&) const = default;
};

class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;
    virtual const char* name() const = 0;
    // Decodes (or measures) a sound file. Null with `error` set when it cannot.
    virtual AudioClipPtr LoadFile(const std::string& address, const std::filesystem::path& path,
                                  std::string& error) = 0;
    // Makes a clip made of samples (placeholders) playable.
    virtual void Prepare(AudioClip& clip) = 0;
    // Starts a clip; loop repeats it until stopped. An invalid voice when no
    // voice is free or the clip cannot play.
    virtual VoiceId Play(const AudioClipPtr& clip, float volume, bool loop) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    virtual bool IsPlaying(VoiceId voice) const = 0;
    virtual void StopAll() = 0;
    virtual int PlayingCount() const = 0;
    // Once per frame with the real frame time (the silent backend's clock).
    virtual void Update(float unscaledDelta) = 0;
};

// Plays nothing, keeps time: a voice plays for its clip's length of
// Update time (forever when looping). Lengths come from the files' headers.
std::unique_ptr<IAudioBackend> CreateSilentAudioBackend(int maxVoices = 32);
// SDL2_mixer on the default (or SDL_AUDIODRIVER's) device. Null, with
// `error` set, when the device cannot be opened.
std::unique_ptr<IAudioBackend> CreateSdlMixerBackend(std::string& error, int voices = 32);

// Adds the per-frame audio update (real frame time) and a reset hook to the
// frame loop, once; AudioSystem::Instance() calls it.
void InstallAudioSystem();

// Lets the asset system load AudioClip assets (".ogg", ".wav", ".mp3",
// ".flac") through the current backend.
void RegisterAudioAssetLoader();

class AudioSystem {
public:
    static AudioSystem& Instance();
    // Stops everything, drops the cache and goes back to a silent backend.
    static void ResetForTests();

    AudioSystem();
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // SDL2_mixer unless headless or its device fails (then silent, logged).
    void InitDefault(bool headless);
    void UseBackend(std::unique_ptr<IAudioBackend> backend);
    IAudioBackend& backend() { return *m_backend; }

    // Data root of sound files (default: the asset system's root).
    void SetDataRoot(std::filesystem::path root) { m_root = std::move(root); }
    std::filesystem::path dataRoot() const;

    // The clip of an address, loaded once and cached. Never null: a missing
    // or unreadable file gives the placeholder (logged once per address).
    AudioClipPtr LoadClip(const std::string& address, ClipKind kind = ClipKind::Effect);
    // The same through the asset system: completes on a later frame on the
    // main thread (at once when cached), with the placeholder when there is
    // no usable file. `done` always runs exactly once, unless the audio
    // system is reset first.
    void LoadClipAsync(const std::string& address, ClipKind kind, std::function<void(AudioClipPtr)> done);
    bool IsCached(const std::string& address) const { return m_cache.count(address) != 0; }
    void ReleaseClip(const std::string& address);
    // The file an address resolves to, if any (and if the address is safe).
    std::optional<std::filesystem::path> Resolve(const std::string& address) const;

    // One-shot effect at a volume (0..1).
    VoiceId PlayOneShot(const AudioClipPtr& clip, float volume = 1.0f);
    VoiceId Play(const AudioClipPtr& clip, float volume, bool loop);
    void Stop(VoiceId voice);
    void SetVolume(VoiceId voice, float volume);
    bool IsPlaying(VoiceId voice) const;

    // The one music track: starting one stops the previous.
    VoiceId PlayMusic(const AudioClipPtr& clip, float volume, bool loop = true);
    void StopMusic();
    void SetMusicVolume(float volume);
    float musicVolume() const { return m_musicVolume; }
    VoiceId musicVoice() const { return m_music; }
    const AudioClipPtr& musicClip() const { return m_musicClip; }

    void StopAll();
    void Update(float unscaledDelta);

private:
    std::unique_ptr<IAudioBackend> m_backend;
    std::filesystem::path m_root;
    std::unordered_map<std::string, AudioClipPtr> m_cache;
    VoiceId m_music;
    AudioClipPtr m_musicClip;
    float m_musicVolume = 1.0f;
    uint64_t m_generation = 0;  // bumped on reset, so late loads are dropped
    static std::unique_ptr<AudioSystem> s_instance;
};

}  // namespace engine
