/*
 * Plays one looping music track and a capped set of pooled one-shot effects. Requests arrive from
 * game events, from the foundation's sound slots or from UISoundEffect, and both kinds share
 * m_audioClipDic, where a missing name was not requested, a null clip is loading or failed, and a
 * set clip is ready. A finished load plays its clip, and Update later returns each one-shot's
 * source to the pool. Awake must run before music is changed, because it sets the music source.
 * Load callbacks check m_alive first, as they can outlive the module.
 */
#include "framework/assets/SoundModule.h"

#include "engine/audio/Audio.h"
#include "engine/core/Time.h"
#include "foundation/AudioUtil.h"
#include "foundation/FoundationServices.h"
#include "framework/events/EventModule.h"

// The hooks are function-local statics returned by reference: they exist from first use, and
// callers bind one by assigning to it.
SoundModule::ClipLoader& SoundModule::Loader() {
    static ClipLoader loader;
    return loader;
}
SoundModule::ClipReleaser& SoundModule::Releaser() {
    static ClipReleaser releaser;
    return releaser;
}
std::function<bool()>& SoundModule::SettingsAllowSound() {
    static std::function<bool()> f;
    return f;
}
void SoundModule::ResetHooks() {
    Loader() = nullptr;
    Releaser() = nullptr;
    SettingsAllowSound() = nullptr;
}

namespace {
void LoadClip(const std::string& address, std::function<void(engine::AudioClipPtr)> done) {
    if (SoundModule::Loader()) return SoundModule::Loader()(address, std::move(done));
    engine::AudioSystem::Instance().LoadClipAsync(address, engine::ClipKind::Effect, std::move(done));
}
void ReleaseClip(const std::string& address) {
    if (SoundModule::Releaser()) return SoundModule::Releaser()(address);
    // With a custom loader but no releaser nothing is released here, since the clip did not come
    // from the engine's audio system.
    if (!SoundModule::Loader()) engine::AudioSystem::Instance().ReleaseClip(address);
}
}  // namespace

void SoundModule::Awake() {
    BaseGameModule<SoundModule>::Awake();
    // The module object's sources: the designer may have placed them; else
    // music and effect sources are made here.
    auto sources = gameObject()->GetComponents<engine::AudioSource>();
    // Order decides the role: the first source is music, the second effects. With fewer than two,
    // both are created and a single placed one is left unused.
    if (sources.size() >= 2) {
        m_bgmSource = sources[0];
        m_fxSource = sources[1];
    } else {
        m_bgmSource = gameObject()->AddComponent<engine::AudioSource>();
        m_fxSource = gameObject()->AddComponent<engine::AudioSource>();
    }
    m_bgmSource->SetLoop(true);
    m_bgmSource->SetVolume(bgmVolume);
}

void SoundModule::ReadFields(engine::FieldReader& reader) {
    BaseGameModule<SoundModule>::ReadFields(reader);
    reader.Read("bgmVolume", bgmVolume);
    reader.Read("maxAudioNum", maxAudioNum);
}

void SoundModule::InitGameModule() {
    // The flag keeps a repeated call from adding the listeners twice, and lets ReleaseGameModule
    // run twice without harm, as it may before OnDestroy.
    if (m_listening) return;
    m_listening = true;
    EventModule::AddListener<E_GameEvent::ChangeGameMode, &SoundModule::OnGameModeChange>(this);
    EventModule::AddListener<E_GameEvent::BattleEnd, &SoundModule::OnBattleEnd>(this);
    // The foundation's sound helpers reach the module through these slots.
    auto& fs = Quarn::FoundationServices::Instance();
    // The slots look the module up on each call instead of capturing it. ReleaseGameModule does
    // not clear them, so a captured pointer could dangle.
    fs.playOneShot = [](const std::string& clip) {
        if (SoundModule* m = SoundModule::Instance()) m->PlayOneShot(clip);
    };
    fs.stopSound = [](const std::string& clip) {
        if (SoundModule* m = SoundModule::Instance()) m->StopSound(clip);
    };
    fs.changeBgm = [](const std::string& clip, float volume) {
        if (SoundModule* m = SoundModule::Instance()) m->ChangeBGM(clip, volume);
    };
}

void SoundModule::ReleaseGameModule() {
    if (!m_listening) return;
    m_listening = false;
    EventModule::RemoveListener<E_GameEvent::ChangeGameMode, &SoundModule::OnGameModeChange>(this);
    EventModule::RemoveListener<E_GameEvent::BattleEnd, &SoundModule::OnBattleEnd>(this);
}

void SoundModule::OnDestroy() {
    *m_alive = false;
    ReleaseGameModule();
    BaseGameModule<SoundModule>::OnDestroy();
}

void SoundModule::PlayOneShot(const std::string& audioClipName) {
    // m_enableSound starts false, so one-shots stay silent until SetEnableSound(true). Music does
    // not check it.
    if (!m_enableSound || audioClipName.empty()) return;
    if (SettingsAllowSound() && !SettingsAllowSound()()) return;
    auto it = m_audioClipDic.find(audioClipName);
    if (it == m_audioClipDic.end()) {
        LoadShotClip(audioClipName, 0.7f);
        return;
    }
    // Still loading, or failed: nothing.
    if (it->second) InternalPlayOneShot(audioClipName, it->second);
}

engine::AudioSource* SoundModule::TakeSource() {
    while (!m_freeSources.empty()) {
        engine::AudioSource* s = m_freeSources.back();
        m_freeSources.pop_back();
        // A pooled source can be destroyed along with its object while it waits; dead ones are
        // dropped here until a live one turns up.
        if (engine::IsAlive(s)) return s;
    }
    auto* go = engine::GameObject::Create("OneShotAudio");
    return go->AddComponent<engine::AudioSource>();
}

void SoundModule::GiveBack(engine::AudioSource* source) {
    if (!engine::IsAlive(source)) return;
    source->Stop();
    source->gameObject()->SetActive(false);
    m_freeSources.push_back(source);
}

void SoundModule::InternalPlayOneShot(const std::string& resPath, const engine::AudioClipPtr& clip) {
    // The emptiness test protects front() when maxAudioNum is zero or less; one sound can then
    // still play. With the limit at 15 and 15 in use, one source is given back first, so the count
    // returns to 15.
    if (!_usedAudios.empty() && static_cast<int>(_usedAudios.size()) >= maxAudioNum) {
        AudioDelayRecycleData first = _usedAudios.front();
        _usedAudios.front() = _usedAudios.back();
        _usedAudios.pop_back();
        GiveBack(first.AudioSource);
    }
    engine::AudioSource* source = TakeSource();
    source->transform()->SetParent(nullptr);
    // GiveBack switched a pooled object off, so it must be active again before it plays.
    source->gameObject()->SetActive(true);
    source->transform()->SetPosition(transform()->position());
    source->PlayOneShot(clip);
    _usedAudios.push_back({resPath, source, clip ? clip->length() : 0.0f});
}

void SoundModule::Update() {
    const float delta = engine::Time::deltaTime();
    // Walking backwards makes the swap removal correct: the entry moved into slot i comes from the
    // back and has already been aged this frame. With three entries and slot 1 expiring, entry 2
    // moves to slot 1 and the loop goes on with slot 0.
    for (size_t i = _usedAudios.size(); i-- > 0;) {
        AudioDelayRecycleData& d = _usedAudios[i];
        d.RestTime -= delta;
        if (d.RestTime <= 0.0f) {
            engine::AudioSource* src = d.AudioSource;
            _usedAudios[i] = _usedAudios.back();
            _usedAudios.pop_back();
            GiveBack(src);
        }
    }
}

// Stops only the first match found; other plays of the same clip run on.
void SoundModule::StopSound(const std::string& resPath) {
    for (size_t i = 0; i < _usedAudios.size(); ++i) {
        if (_usedAudios[i].ResPath != resPath) continue;
        engine::AudioSource* src = _usedAudios[i].AudioSource;
        _usedAudios[i] = _usedAudios.back();
        _usedAudios.pop_back();
        GiveBack(src);
        return;
    }
}

void SoundModule::LoadShotClip(const std::string& clipName, float volume) {
    if (m_audioClipDic.count(clipName)) return;
    // The empty entry goes in before the load starts. It stops a second request from loading
    // again, and the callback needs to find it even if the loader answers at once.
    m_audioClipDic[clipName] = nullptr;
    LoadClip(clipName, [this, clipName, volume, alive = m_alive](engine::AudioClipPtr clip) {
        if (!*alive) return;
        auto it = m_audioClipDic.find(clipName);
        // The entry was released while the clip was loading, so nobody will use the clip and it is
        // handed straight back.
        if (it == m_audioClipDic.end()) {
            if (clip) ReleaseClip(clipName);
            return;
        }
        if (!clip) return;  // failed: the name stays without a clip
        it->second = clip;
        // A name that is also the current music plays on the effect source at the given volume;
        // other names take a pooled source, where that volume is not used.
        if (clipName != m_bgmName) {
            InternalPlayOneShot(clipName, clip);
        } else if (m_fxSource) {
            m_fxSource->PlayOneShot(clip, volume);
        }
    });
}

void SoundModule::LoadAudioClip(const std::string& clipName) {
    if (m_audioClipDic.count(clipName)) return;
    m_audioClipDic[clipName] = nullptr;
    LoadClip(clipName, [this, clipName, alive = m_alive](engine::AudioClipPtr clip) {
        if (!*alive) return;
        auto it = m_audioClipDic.find(clipName);
        if (it == m_audioClipDic.end()) {
            if (clip) ReleaseClip(clipName);
            return;
        }
        if (!clip) return;
        it->second = clip;
        if (clipName == m_bgmName) {
            m_bgmSource->SetClip(clip);
            m_bgmSource->Play();
        } else {
            InternalPlayOneShot(clipName, clip);
        }
    });
}

void SoundModule::ReleaseAudioClip(const std::string& clipName) {
    auto it = m_audioClipDic.find(clipName);
    if (it == m_audioClipDic.end()) return;
    // The music source lets go of the clip before it is given back.
    if (m_bgmSource && it->second && m_bgmSource->clip() == it->second) {
        m_bgmSource->Stop();
        m_bgmSource->SetClip(nullptr);
    }
    // Read before the erase, which invalidates the iterator. An entry still loading has nothing to
    // release yet; its callback returns the clip on arrival.
    const bool loaded = it->second != nullptr;
    m_audioClipDic.erase(it);
    if (loaded) ReleaseClip(clipName);
}

void SoundModule::ChangeBGM(const std::string& bgmName, float /*volume*/) {
    // Asking for the current track changes nothing, so it does not restart: entering GamePlay and
    // then calling OnBattleStart both name "BGM_Battle5".
    if (bgmName.empty() || bgmName == m_bgmName) return;
    if (!m_bgmName.empty()) ReleaseAudioClip(m_bgmName);
    // Set before the load, because the callback compares against this name to decide whether the
    // clip is music.
    m_bgmName = bgmName;
    auto it = m_audioClipDic.find(bgmName);
    if (it != m_audioClipDic.end()) {
        if (it->second) {
            m_bgmSource->SetClip(it->second);
            m_bgmSource->Play();
        }
        return;
    }
    LoadAudioClip(bgmName);
}

void SoundModule::SetBGMEnable(bool value) {
    // Only the volume changes; the track keeps running silently and is not restarted when enabled
    // again.
    if (m_bgmSource) m_bgmSource->SetVolume(value ? bgmVolume : 0.0f);
}

// Modes other than these two leave the current music playing.
void SoundModule::OnGameModeChange(EGameModeType gameMode) {
    if (gameMode == EGameModeType::MainMenu) ChangeBGM("BGM_MainMenu", 0.7f);
    else if (gameMode == EGameModeType::GamePlay) ChangeBGM("BGM_Battle5", 0.4f);
}

void UISoundEffect::OnEnable() {
    if (m_playEvent == EUISoundEffectEvent::OnEnable) AudioUtil::PlayOneShot(mID, 0.15f);
}

void UISoundEffect::OnClick() {
    if (m_playEvent != EUISoundEffectEvent::OnClick) return;
    AudioUtil::PlayOneShot(mID, 0.15f);
    VibrationUtil::Vibrate(false);
}

void UISoundEffect::ReadFields(engine::FieldReader& reader) {
    int e = static_cast<int>(m_playEvent);
    // Zero selects OnEnable and any other number OnClick; when nothing is read, the present
    // setting stays.
    if (reader.Read("playEvent", e)) m_playEvent = e == 0 ? EUISoundEffectEvent::OnEnable : EUISoundEffectEvent::OnClick;
    reader.Read("id", mID);
}
