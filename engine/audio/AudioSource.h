// A sound emitter on a scene object: one clip with volume and loop, played,
// stopped and queried, plus any number of one-shots over it. Disabling the
// component (or deactivating or destroying its object) stops its sounds.
#pragma once

#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource final : public Component {
public:
    AudioSource() = default;
    AudioSource(const AudioSource& other);

    const AudioClipPtr& clip() const { return m_clip; }
    void SetClip(AudioClipPtr clip);  // does not start it; stops what plays
    float volume() const { return m_volume; }
    void SetVolume(float volume);  // 0..1, applied to the playing clip at once
    bool loop() const { return m_loop; }
    void SetLoop(bool loop) { m_loop = loop; }
    bool mute() const { return m_mute; }
    void SetMute(bool mute);
    bool playOnAwake() const { return m_playOnAwake; }
    void SetPlayOnAwake(bool v) { m_playOnAwake = v; }

    // Starts the clip from its beginning (restarts it when playing).
    void Play();
    void Stop();  // the clip and every one-shot of this source
    bool isPlaying() const;
    // Plays a clip once over whatever plays, at volume x volumeScale.
    void PlayOneShot(const AudioClipPtr& clip, float volumeScale = 1.0f);
    int playingOneShots() const;

    // Designer fields: "clip" (address), "volume", "loop", "mute", "playOnAwake".
    void ReadFields(FieldReader& reader) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    float Effective(float scale = 1.0f) const { return m_mute ? 0.0f : m_volume * scale; }
    AudioClipPtr m_clip;
    float m_volume = 1.0f;
    bool m_loop = false;
    bool m_mute = false;
    bool m_playOnAwake = false;
    VoiceId m_voice;
    struct Shot {
        VoiceId voice;
        float scale;
    };
    mutable std::vector<Shot> m_shots;
};

void RegisterAudioComponents();

}  // namespace engine
