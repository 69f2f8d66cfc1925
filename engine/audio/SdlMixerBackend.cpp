// SDL2_mixer backend: every clip is decoded to a chunk in the device format
// and played on a mixer channel; the channel plus a play counter makes the
// voice id, so a reused channel never answers for an older voice.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/Audio.h"

namespace engine {

namespace {

// m_plays holds one play counter per mixer channel and fixes the number of channels; m_clips holds
// the clip last started on each.
class SdlMixerBackend final : public IAudioBackend {
public:
    explicit SdlMixerBackend(int voices) : m_plays(static_cast<size_t>(voices), 0) {}
    ~SdlMixerBackend() override {
        // The order matters: playback halts first, then the references go, so a chunk whose last
        // owner was m_clips is freed while the mixer is still open.
        Mix_HaltChannel(-1);
        m_clips.clear();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Open(std::string& error) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return false;
        }
        if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
            error = Mix_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        // The result is not checked; a file that cannot be decoded is reported by LoadFile.
        Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC);
        Mix_AllocateChannels(static_cast<int>(m_plays.size()));
        // The device may differ from what was requested, and chunks are converted to its real
        // format, so lengths are computed from these values.
        Mix_QuerySpec(&m_rate, &m_format, &m_channels);
        return true;
    }

    const char* name() const override { return "sdl2_mixer"; }

    AudioClipPtr LoadFile(const std::string& address, const std::filesystem::path& path, std::string& error) override {
        Mix_Chunk* chunk = Mix_LoadWAV(path.string().c_str());
        if (!chunk) {
            error = "cannot decode " + path.string() + ": " + Mix_GetError();
            return nullptr;
        }
        // The samples live in the chunk, not in the clip, so the length has to be passed in. Rate
        // and channels are the device's, not the file's.
        auto clip = std::make_shared<AudioClip>(address, std::vector<int16_t>{}, m_rate, m_channels, false,
                                                ChunkSeconds(chunk));
        clip->native = std::shared_ptr<void>(chunk, [](void* c) { Mix_FreeChunk(static_cast<Mix_Chunk*>(c)); });
        return clip;
    }

    void Prepare(AudioClip& clip) override {
        if (clip.native || clip.pcm().empty()) return;
        // Wrapping the samples as a WAV image lets the mixer convert them to the device format.
        // The chunk gets its own buffer, so wav may go out of scope afterwards.
        std::vector<uint8_t> wav = EncodeWav(clip.pcm(), clip.frequency(), clip.channels());
        SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
        Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (chunk) clip.native = std::shared_ptr<void>(chunk, [](void* c) { Mix_FreeChunk(static_cast<Mix_Chunk*>(c)); });
    }

    VoiceId Play(const AudioClipPtr& clip, float volume, bool loop) override {
        if (!clip) return {};
        if (!clip->native) Prepare(*clip);
        auto* chunk = static_cast<Mix_Chunk*>(clip->native.get());
        if (!chunk) return {};
        // Channel -1 takes a free channel. When all are busy the call fails and no voice is
        // returned, rather than cutting off another sound.
        int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (ch < 0 || static_cast<size_t>(ch) >= m_plays.size()) return {};
        // A channel keeps the volume of its previous sound, so it is set on each play.
        Mix_Volume(ch, ToMix(volume));
        uint64_t n = ++m_plays[static_cast<size_t>(ch)];
        m_clips.resize(m_plays.size());
        m_clips[static_cast<size_t>(ch)] = clip;  // keeps the chunk alive while it plays
        // The low byte is the channel plus one, the rest the play count. The third play on channel
        // 2 gives (3 << 8) | 3 = 771; Channel() turns that back into channel 2 and count 3.
        return VoiceId{(n << 8) | static_cast<uint64_t>(ch + 1)};
    }
    void Stop(VoiceId voice) override {
        int ch = Channel(voice);
        if (ch >= 0) Mix_HaltChannel(ch);
    }
    void SetVolume(VoiceId voice, float volume) override {
        int ch = Channel(voice);
        if (ch >= 0) Mix_Volume(ch, ToMix(volume));
    }
    bool IsPlaying(VoiceId voice) const override {
        int ch = Channel(voice);
        // A finished voice still matches its counter until the channel is reused, so the mixer has
        // to be asked too.
        return ch >= 0 && Mix_Playing(ch) != 0;
    }
    void StopAll() override { Mix_HaltChannel(-1); }
    int PlayingCount() const override { return Mix_Playing(-1); }
    void Update(float) override {
        // Drop the references of finished channels.
        for (size_t i = 0; i < m_clips.size(); ++i)
            if (m_clips[i] && !Mix_Playing(static_cast<int>(i))) m_clips[i].reset();
    }

private:
    static int ToMix(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
    // With 16-bit stereo at 44100 Hz, 176400 bytes are 44100 frames of 4 bytes, which is 1 second.
    double ChunkSeconds(const Mix_Chunk* c) const {
        int bytesPerSample = SDL_AUDIO_BITSIZE(m_format) / 8;
        double frames = static_cast<double>(c->alen) / (bytesPerSample * std::max(m_channels, 1));
        return frames / std::max(m_rate, 1);
    }
    // The channel of a voice that is still the latest play on it, else -1.
    int Channel(VoiceId voice) const {
        if (!voice.valid()) return -1;
        int ch = static_cast<int>(voice.value & 0xFF) - 1;
        if (ch < 0 || static_cast<size_t>(ch) >= m_plays.size()) return -1;
        return m_plays[static_cast<size_t>(ch)] == (voice.value >> 8) ? ch : -1;
    }

    std::vector<uint64_t> m_plays;
    std::vector<AudioClipPtr> m_clips;
    int m_rate = 44100;
    Uint16 m_format = AUDIO_S16SYS;
    int m_channels = 2;
};

}  // namespace

std::unique_ptr<IAudioBackend> CreateSdlMixerBackend(std::string& error, int voices) {
    // At most 250 channels, because channel plus one must fit in the low byte of a voice id.
    auto backend = std::make_unique<SdlMixerBackend>(std::clamp(voices, 1, 250));
    if (!backend->Open(error)) return nullptr;
    return backend;
}

}  // namespace engine
