/*
 * Plays sounds through the shared AudioSystem and keeps the voice ids it gets back: one for the
 * main clip and a list for the one-shots, each with its own scale. Effective combines volume, mute
 * and scale, and both setters push the result to the running voices. ReadFields only stores the
 * settings; OnEnable then starts the clip if asked to, and OnDisable ends every voice through
 * Stop.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/FieldReader.h"
#include "engine/core/ComponentRegistry.h"

namespace engine {

// Voices are not copied, so a clone starts silent and stopping it leaves the original's sounds
// alone.
AudioSource::AudioSource(const AudioSource& o)
    : Component(o), m_clip(o.m_clip), m_volume(o.m_volume), m_loop(o.m_loop), m_mute(o.m_mute),
      m_playOnAwake(o.m_playOnAwake) {}

void AudioSource::SetClip(AudioClipPtr clip) {
    AudioSystem::Instance().Stop(m_voice);
    m_voice = {};
    m_clip = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
    m_volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    AudioSystem& a = AudioSystem::Instance();
    a.SetVolume(m_voice, Effective());
    // Each shot keeps its own scale: at volume 0.5, a shot of scale 0.5 goes to 0.25.
    for (auto& s : m_shots) a.SetVolume(s.voice, Effective(s.scale));
}

void AudioSource::SetMute(bool mute) {
    m_mute = mute;
    // Setting the unchanged volume again sends the new Effective value, 0 when muted, to all
    // voices.
    SetVolume(m_volume);
}

void AudioSource::Play() {
    AudioSystem& a = AudioSystem::Instance();
    a.Stop(m_voice);
    m_voice = m_clip ? a.Play(m_clip, Effective(), m_loop) : VoiceId{};
}

void AudioSource::Stop() {
    AudioSystem& a = AudioSystem::Instance();
    a.Stop(m_voice);
    m_voice = {};
    for (auto& s : m_shots) a.Stop(s.voice);
    m_shots.clear();
}

bool AudioSource::isPlaying() const { return AudioSystem::Instance().IsPlaying(m_voice); }

void AudioSource::PlayOneShot(const AudioClipPtr& clip, float volumeScale) {
    if (!clip) return;
    float scale = std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 0.0f;
    AudioSystem& a = AudioSystem::Instance();
    // Forget finished shots so the list stays short.
    m_shots.erase(std::remove_if(m_shots.begin(), m_shots.end(), [&](const Shot& s) { return !a.IsPlaying(s.voice); }),
                  m_shots.end());
    VoiceId v = a.PlayOneShot(clip, std::min(1.0f, Effective(scale)));
    if (v.valid()) m_shots.push_back({v, scale});
}

int AudioSource::playingOneShots() const {
    AudioSystem& a = AudioSystem::Instance();
    return static_cast<int>(std::count_if(m_shots.begin(), m_shots.end(), [&](const Shot& s) { return a.IsPlaying(s.voice); }));
}

void AudioSource::ReadFields(FieldReader& r) {
    std::string address;
    if (r.Read("clip", address) && !address.empty()) m_clip = AudioSystem::Instance().LoadClip(address);
    if (r.Read("volume", m_volume) && (!std::isfinite(m_volume) || m_volume < 0.0f || m_volume > 1.0f)) {
        r.Fail("volume", "must be between 0 and 1");
    }
    r.Read("loop", m_loop);
    r.Read("mute", m_mute);
    r.Read("playOnAwake", m_playOnAwake);
}

void AudioSource::OnEnable() {
    // OnDisable stopped the clip, so with playOnAwake set it starts from the beginning at each
    // re-enable, not just the first.
    if (m_playOnAwake && m_clip && !isPlaying()) Play();
}

void AudioSource::OnDisable() { Stop(); }

void RegisterAudioComponents() { RegisterComponentType<AudioSource>("AudioSource"); }

}  // namespace engine
