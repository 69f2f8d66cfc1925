/*
 * Turns sound addresses into cached clips and plays them through a replaceable backend. An address
 * goes through Resolve to a file, the backend's LoadFile makes the clip, and a generated
 * placeholder takes its place when either step gives nothing. The first call to Instance creates
 * the system and hooks its update into the frame loop. Cached clips belong to the backend that
 * loaded or prepared them, so changing the backend stops its voices and empties the cache before
 * the old one goes. Pending asynchronous loads carry a generation number, by which they notice
 * that the system was reset.
 */
#include "engine/audio/Audio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <unordered_set>
#include <vector>

#include <cstdio>

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace {

// Any level other than "error" is logged as a warning.
void Report(const char* level, const std::string& text) {
    std::string line = "[audio] " + text;
    if (std::string(level) == "error") {
        Log::Error(line);
    } else {
        Log::Warning(line);
    }
}

// NaN and both infinities become 0, so a broken volume is silent. std::clamp alone would let NaN
// through.
float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// Finds the size by seeking to the end, then reads the whole file at once. An empty file succeeds
// with an empty buffer, and it is left to the decoder to reject it.
bool ReadFile(const std::filesystem::path& path, std::vector<uint8_t>& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path.string();
        return false;
    }
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    // tellg gives -1 when the position cannot be told.
    if (size < 0) {
        error = "cannot read " + path.string();
        return false;
    }
    in.seekg(0);
    out.resize(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) {
        error = "cannot read " + path.string();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Silent backend.

class SilentBackend final : public IAudioBackend {
public:
    // At least one voice is kept, even for a limit of zero or less.
    explicit SilentBackend(int maxVoices) : m_max(std::max(1, maxVoices)) {}
    const char* name() const override { return "silent"; }

    // A WAVE file that DecodeWav supports yields real samples. Any other file is only measured,
    // which is enough here because this backend needs nothing but the length.
    AudioClipPtr LoadFile(const std::string& address, const std::filesystem::path& path, std::string& error) override {
        std::vector<uint8_t> bytes;
        if (!ReadFile(path, bytes, error)) return nullptr;
        std::vector<int16_t> pcm;
        int rate = 0, channels = 0;
        std::string wavError;
        if (DecodeWav(bytes, pcm, rate, channels, wavError)) {
            return std::make_shared<AudioClip>(address, std::move(pcm), rate, channels, false);
        }
        double length = MeasureSoundFile(bytes);
        // A negative length is the sign that the file could not be measured; zero is a valid
        // result.
        if (length < 0.0) {
            error = "unrecognised sound file " + path.string();
            return nullptr;
        }
        // There are no samples to derive a length from, so the measured one is passed in. The rate
        // and channel count are fixed values, not taken from the file.
        return std::make_shared<AudioClip>(address, std::vector<int16_t>{}, 44100, 2, false, length);
    }
    void Prepare(AudioClip&) override {}

    VoiceId Play(const AudioClipPtr& clip, float volume, bool loop) override {
        if (!clip) return {};
        // When all voices are taken the new sound is refused, and those already playing are left
        // alone.
        if (static_cast<int>(m_voices.size()) >= m_max) return {};
        // Counting up first makes the first id 1, as 0 means no voice.
        VoiceId id{++m_next};
        m_voices.push_back({id, clip, Clamp01(volume), loop, 0.0});
        return id;
    }
    void Stop(VoiceId voice) override {
        m_voices.erase(std::remove_if(m_voices.begin(), m_voices.end(), [&](const V& v) { return v.id == voice; }),
                       m_voices.end());
    }
    void SetVolume(VoiceId voice, float volume) override {
        for (auto& v : m_voices)
            if (v.id == voice) v.volume = Clamp01(volume);
    }
    bool IsPlaying(VoiceId voice) const override {
        return voice.valid() &&
               std::any_of(m_voices.begin(), m_voices.end(), [&](const V& v) { return v.id == voice; });
    }
    // The id counter is not reset, so a handle from before this call can never match a later
    // voice.
    void StopAll() override { m_voices.clear(); }
    int PlayingCount() const override { return static_cast<int>(m_voices.size()); }
    void Update(float dt) override {
        // Written as a negation so that NaN is refused along with zero and negative times.
        if (!(dt > 0.0f)) return;
        for (auto& v : m_voices) v.elapsed += dt;
        // With updates of 0.25 s, a one-shot of 0.5 s is removed by the second one. Looping voices
        // stay until they are stopped.
        m_voices.erase(std::remove_if(m_voices.begin(), m_voices.end(),
                                      [](const V& v) { return !v.loop && v.elapsed >= v.clip->length(); }),
                       m_voices.end());
    }

private:
    struct V {
        VoiceId id;
        AudioClipPtr clip;
        float volume;
        bool loop;
        double elapsed;
    };
    int m_max;
    uint64_t m_next = 0;
    std::vector<V> m_voices;
};

}  // namespace

std::unique_ptr<IAudioBackend> CreateSilentAudioBackend(int maxVoices) {
    return std::make_unique<SilentBackend>(maxVoices);
}

// ---------------------------------------------------------------------------
// AudioSystem

std::unique_ptr<AudioSystem> AudioSystem::s_instance;

// The flag outlives ResetForTests, so a system created after a reset does not register the update
// twice. The registered function calls Instance each time instead of keeping a pointer, and so
// reaches the current system.
void InstallAudioSystem() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The silent backend's clock and the SDL backend's bookkeeping run on
    // real time: sounds play on while the game's time scale is 0.
    Engine::AddSystem(FramePhase::AfterUpdate, "audio",
                      [] { AudioSystem::Instance().Update(Time::unscaledDeltaTime()); });
    Engine::AddResetHook("audio", [] { AudioSystem::ResetForTests(); });
}

AudioSystem& AudioSystem::Instance() {
    if (!s_instance) {
        s_instance = std::make_unique<AudioSystem>();
        InstallAudioSystem();
    }
    return *s_instance;
}

// Only destroys the system. The next call to Instance builds a new one with a silent backend, an
// empty cache and a new generation.
void AudioSystem::ResetForTests() { s_instance.reset(); }

AudioSystem::AudioSystem() : m_backend(CreateSilentAudioBackend()) {
    // Counts over all systems made in this process, so two of them never share a number.
    static uint64_t generations = 0;
    m_generation = ++generations;
}

std::filesystem::path AudioSystem::dataRoot() const { return m_root.empty() ? Assets::Root() : m_root; }

// The backend is looked up when a file is loaded, not when the loader is registered. Unlike
// LoadClip, a failure throws instead of giving a placeholder, and the clip does not enter this
// system's cache.
void RegisterAudioAssetLoader() {
    Assets::RegisterLoader<AudioClip>({".ogg", ".wav", ".mp3", ".flac"},
                                      [](const std::string& address, const std::filesystem::path& path) {
                                          std::string error;
                                          auto clip = AudioSystem::Instance().backend().LoadFile(address, path, error);
                                          if (!clip) throw AssetError(error);
                                          return std::static_pointer_cast<Asset>(clip);
                                      });
}

// A cached clip is handed to `done` before this call returns, so callers must be ready for both an
// immediate and a later callback.
void AudioSystem::LoadClipAsync(const std::string& address, ClipKind kind, std::function<void(AudioClipPtr)> done) {
    if (auto it = m_cache.find(address); it != m_cache.end()) {
        if (done) done(it->second);
        return;
    }
    // The number is captured instead of `this`, because the system may be destroyed before the
    // posted work runs. Both callbacks look the system up again, and `finish` drops the result if
    // the number has changed.
    uint64_t generation = m_generation;
    auto finish = [address, kind, generation, done](AudioClipPtr clip, const std::string& error) {
        AudioSystem& self = AudioSystem::Instance();
        if (self.m_generation != generation) return;  // reset meanwhile
        if (auto it = self.m_cache.find(address); it != self.m_cache.end()) {
            clip = it->second;  // a synchronous load got there first
        } else {
            if (!clip) {
                // The error stays empty when Resolve found no file, so only a file that failed to
                // load is reported.
                if (!error.empty()) Report("error", error + "; using the placeholder of \"" + address + "\"");
                clip = MakePlaceholderClip(address, kind);
                self.m_backend->Prepare(*clip);
            }
            self.m_cache[address] = clip;
        }
        if (done) done(clip);
    };
    // Read on a later frame, on the main thread, like every asset load.
    Scheduler::Post([finish, address] {
        AudioSystem& self = AudioSystem::Instance();
        std::string error;
        AudioClipPtr clip;
        if (auto path = self.Resolve(address)) clip = self.m_backend->LoadFile(address, *path, error);
        finish(clip, error);
    });
}

AudioSystem::~AudioSystem() {
    // Clips hold backend data: stop and drop them before the backend closes.
    if (m_backend) m_backend->StopAll();
    m_musicClip.reset();
    m_cache.clear();
    m_backend.reset();
}

// A headless run never tries to open a device. If opening one fails, the game goes on with the
// silent backend after a warning.
void AudioSystem::InitDefault(bool headless) {
    if (headless) {
        UseBackend(CreateSilentAudioBackend());
        return;
    }
    std::string error;
    auto sdl = CreateSdlMixerBackend(error);
    if (!sdl) {
        Report("warning", "no sound device, playing silently: " + error);
        UseBackend(CreateSilentAudioBackend());
        return;
    }
    UseBackend(std::move(sdl));
}

// A null backend is ignored and the current one stays. The data root and music volume survive a
// change, but the music handle is cleared because it means nothing to the new backend.
void AudioSystem::UseBackend(std::unique_ptr<IAudioBackend> backend) {
    if (!backend) return;
    if (m_backend) m_backend->StopAll();
    m_music = {};
    m_musicClip.reset();
    m_cache.clear();  // clips decoded by the old backend
    m_backend = std::move(backend);
}

// Accepts plain relative addresses only and returns the first regular file that matches below the
// data root.
std::optional<std::filesystem::path> AudioSystem::Resolve(const std::string& address) const {
    if (address.empty() || address.find('\\') != std::string::npos || address.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    std::filesystem::path rel(address);
    // The root name is tested separately because on Windows a path such as "C:foo" has a drive
    // without being absolute.
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return std::nullopt;
    for (const auto& part : rel) {
        // Compares whole path parts, so "a/../b" is refused while "a..b" is allowed.
        if (part == "..") return std::nullopt;
    }
    std::filesystem::path base = dataRoot() / rel;
    // With an error code, a failed lookup counts as no file instead of throwing.
    std::error_code ec;
    if (rel.has_extension() && std::filesystem::is_regular_file(base, ec)) return base;
    for (const char* ext : {".ogg", ".wav", ".mp3", ".flac"}) {
        std::filesystem::path p = base;
        // Appends instead of replacing, so "boss.v2" becomes "boss.v2.ogg". Such an address is
        // first tried as it stands, since it already seems to have an extension.
        p += ext;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

// The kind only shapes a placeholder made on the first load. A later call with another kind gets
// the cached clip unchanged.
AudioClipPtr AudioSystem::LoadClip(const std::string& address, ClipKind kind) {
    if (auto it = m_cache.find(address); it != m_cache.end()) return it->second;
    AudioClipPtr clip;
    if (auto path = Resolve(address)) {
        std::string error;
        clip = m_backend->LoadFile(address, *path, error);
        if (!clip) Report("error", error + "; using the placeholder of \"" + address + "\"");
    }
    if (!clip) {
        clip = MakePlaceholderClip(address, kind);
        m_backend->Prepare(*clip);
    }
    // Placeholders are cached too, so a file added later is not noticed until the address is
    // released or the cache is emptied.
    m_cache[address] = clip;
    return clip;
}

// Removes only the cache's hold on the clip. Callers that keep the pointer still have it, and the
// next LoadClip reads the file again.
void AudioSystem::ReleaseClip(const std::string& address) {
    auto it = m_cache.find(address);
    if (it == m_cache.end()) return;
    if (m_musicClip == it->second) StopMusic();  // stop the source before its clip goes
    m_cache.erase(it);
}

VoiceId AudioSystem::PlayOneShot(const AudioClipPtr& clip, float volume) { return Play(clip, volume, false); }

VoiceId AudioSystem::Play(const AudioClipPtr& clip, float volume, bool loop) {
    if (!clip) return {};
    return m_backend->Play(clip, Clamp01(volume), loop);
}

void AudioSystem::Stop(VoiceId voice) {
    if (voice.valid()) m_backend->Stop(voice);
}
void AudioSystem::SetVolume(VoiceId voice, float volume) {
    if (voice.valid()) m_backend->SetVolume(voice, Clamp01(volume));
}
bool AudioSystem::IsPlaying(VoiceId voice) const { return voice.valid() && m_backend->IsPlaying(voice); }

VoiceId AudioSystem::PlayMusic(const AudioClipPtr& clip, float volume, bool loop) {
    // Stopping first lets the new track use the voice of the old one when all voices are taken. It
    // also means that a null clip simply ends the music.
    StopMusic();
    if (!clip) return {};
    m_musicVolume = Clamp01(volume);
    m_musicClip = clip;
    m_music = m_backend->Play(clip, m_musicVolume, loop);
    return m_music;
}

void AudioSystem::StopMusic() {
    if (m_music.valid()) m_backend->Stop(m_music);
    m_music = {};
    m_musicClip.reset();
}

// The volume is remembered even when no track is playing, but the next PlayMusic replaces it with
// its own.
void AudioSystem::SetMusicVolume(float volume) {
    m_musicVolume = Clamp01(volume);
    if (m_music.valid()) m_backend->SetVolume(m_music, m_musicVolume);
}

void AudioSystem::StopAll() {
    m_backend->StopAll();
    // The backend has dropped the music voice with the others, so the handle and clip are cleared
    // to match.
    m_music = {};
    m_musicClip.reset();
}

void AudioSystem::Update(float unscaledDelta) { m_backend->Update(unscaledDelta); }

}  // namespace engine
