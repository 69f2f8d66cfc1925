// Background music and one-shot sound effects. Clips are loaded by address
// the first time they are asked for and kept by name. Music is one track on
// the music source and follows the game mode; each one-shot takes a pooled
// source, at most maxAudioNum at once (the oldest is cut off), and gives it
// back when the clip's length has run out in scaled time. UISoundEffect plays
// a named effect when its UI object is shown or clicked.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "framework/core/BaseGameModule.h"
#include "framework/core/EGameModeType.h"

struct AudioDelayRecycleData {
    std::string ResPath;
    engine::AudioSource* AudioSource = nullptr;
    float RestTime = 0.0f;
};

class SoundModule : public BaseGameModule<SoundModule> {
public:
    // Loads a clip by address and calls back once with it (null on failure).
    using ClipLoader = std::function<void(const std::string& address, std::function<void(engine::AudioClipPtr)> done)>;
    // Gives a clip back to where it came from.
    using ClipReleaser = std::function<void(const std::string& address)>;

    SoundModule() = default;
    SoundModule(const SoundModule& o) : BaseGameModule<SoundModule>(o), bgmVolume(o.bgmVolume), maxAudioNum(o.maxAudioNum) {}

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void ReadFields(engine::FieldReader& reader) override;

    void InitGameModule() override;
    void ReleaseGameModule() override;

    void PlayOneShot(const std::string& audioClipName);
    void StopSound(const std::string& resPath);
    // `volume` does not change the music volume (SetBGMEnable does).
    void ChangeBGM(const std::string& bgmName, float volume);
    void SetBGMEnable(bool value);
    bool EnableSound() const { return m_enableSound; }
    void SetEnableSound(bool value) { m_enableSound = value; }

    void OnGameModeChange(EGameModeType gameMode);
    void OnBattleStart() { ChangeBGM("BGM_Battle5", 0.4f); }
    void OnBattleEnd() { ChangeBGM("BGM_MainMenu", 0.7f); }

    const std::vector<AudioDelayRecycleData>& UsedAudios() const { return _usedAudios; }
    bool HasClipEntry(const std::string& name) const { return m_audioClipDic.count(name) != 0; }
    bool HasClip(const std::string& name) const {
        auto it = m_audioClipDic.find(name);
        return it != m_audioClipDic.end() && it->second != nullptr;
    }
    const std::string& BgmName() const { return m_bgmName; }
    engine::AudioSource* BgmSource() const { return m_bgmSource; }
    engine::AudioSource* FxSource() const { return m_fxSource; }
    // Pooled one-shot sources waiting for use.
    size_t FreeSources() const { return m_freeSources.size(); }

    float bgmVolume = 0.7f;
    int maxAudioNum = 15;

    // Default: the engine audio system's clips (a generated placeholder when a
    // file is missing). Tests and other builds put the asset module here.
    static ClipLoader& Loader();
    static ClipReleaser& Releaser();
    // Whether the settings save allows one-shots (unbound: allowed).
    static std::function<bool()>& SettingsAllowSound();
    static void ResetHooks();

private:
    void LoadShotClip(const std::string& clipName, float volume);
    void LoadAudioClip(const std::string& clipName);
    void ReleaseAudioClip(const std::string& clipName);
    void InternalPlayOneShot(const std::string& resPath, const engine::AudioClipPtr& clip);
    engine::AudioSource* TakeSource();
    void GiveBack(engine::AudioSource* source);

    std::unordered_map<std::string, engine::AudioClipPtr> m_audioClipDic;
    engine::AudioSource* m_fxSource = nullptr;
    engine::AudioSource* m_bgmSource = nullptr;
    std::string m_bgmName;
    std::vector<AudioDelayRecycleData> _usedAudios;
    std::vector<engine::AudioSource*> m_freeSources;
    bool m_enableSound = false;
    bool m_listening = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

enum class EUISoundEffectEvent { OnEnable = 0, OnClick = 1 };

// Plays mID through AudioUtil's throttled one-shot (0.15 s) when enabled or
// clicked, as PlayEvent says; a click also asks for a short vibration.
class UISoundEffect : public engine::Component {
public:
    UISoundEffect() = default;
    UISoundEffect(const UISoundEffect& o) : engine::Component(o), m_playEvent(o.m_playEvent), mID(o.mID) {}

    EUISoundEffectEvent PlayEvent() const { return m_playEvent; }
    void SetPlayEvent(EUISoundEffectEvent e) { m_playEvent = e; }
    const std::string& id() const { return mID; }
    void SetId(std::string id) { mID = std::move(id); }

    void OnEnable() override;
    // Called by the object's button when it is clicked.
    void OnClick();
    void ReadFields(engine::FieldReader& reader) override;

private:
    EUISoundEffectEvent m_playEvent = EUISoundEffectEvent::OnClick;
    std::string mID;
};
