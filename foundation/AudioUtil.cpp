/*
 * Turns sound ids into resource paths and passes sound, music and vibration requests to callbacks
 * held by FoundationServices, so most requests quietly do nothing while their callback is unset.
 * The id-based calls need the tables ready and log an error for an unknown id; sounds then go
 * through the per-path throttle. Delayed callbacks run as coroutines on GameCouroutine, which
 * listens for the level end only while enabled.
 */
#include "foundation/AudioUtil.h"

#include "foundation/EngineBridge.h"
#include "foundation/FoundationServices.h"
#include "foundation/LogSystem.h"
#include "foundation/MotionUtil.h"

using Quarn::FoundationServices;

std::unordered_map<std::string, float>& AudioUtil::_lastPlayTime() {
    static std::unordered_map<std::string, float> m;
    return m;
}

void AudioUtil::PlayOneShot(const std::string& clipName, float minInterval) {
    if (clipName.empty()) return;
    // The reference points into the map, so assigning to it below records the new play time for
    // this path.
    auto& last = _lastPlayTime().try_emplace(clipName, 0.0f).first->second;
    float now = static_cast<float>(Quarn::Bridge::RealtimeSinceStartup());
    if (minInterval > now - last) return;
    last = now;
    if (auto& play = FoundationServices::Instance().playOneShot) play(clipName);
}

namespace {
bool TablesReady() {
    auto& s = FoundationServices::Instance();
    // Each callback is tested before use, and a true result lets callers invoke audioResPath
    // directly.
    return s.tablesReady && s.tablesReady() && s.audioResPath;
}
void LogMissing(const std::string& id) { LogUtil::Error("音效配置不存在：id=" + id); }
}  // namespace

void AudioUtil::PlaySoundWithId(const std::string& id, float minInterval) {
    if (id.empty() || !TablesReady()) return;
    if (auto path = FoundationServices::Instance().audioResPath(id)) {
        PlayOneShot(*path, minInterval);
    } else {
        LogMissing(id);
    }
}

void AudioUtil::StopSoundWithId(const std::string& id) {
    if (!TablesReady()) return;
    if (auto path = FoundationServices::Instance().audioResPath(id)) {
        if (auto& stop = FoundationServices::Instance().stopSound) stop(*path);
    } else {
        LogMissing(id);
    }
}

void AudioUtil::PlayBGMWithId(const std::string& id) {
    if (id.empty() || !TablesReady()) return;
    if (auto path = FoundationServices::Instance().audioResPath(id)) {
        if (auto& bgm = FoundationServices::Instance().changeBgm) bgm(*path, 0.7f);
    } else {
        LogMissing(id);
    }
}

void VibrationUtil::Vibrate(bool isLong) {
    auto& s = FoundationServices::Instance();
    if (!s.vibrate) return;
    std::optional<bool> allowed = s.enableVibrate ? s.enableVibrate() : std::nullopt;
    // Only an explicit false blocks the vibration; an unset enableVibrate callback counts as
    // permission.
    if (allowed.has_value() && !*allowed) return;
    s.vibrate(isLong);
}

void VibrationUtil::VibrateInterval(bool isLong, float interval) {
    float now = Quarn::Bridge::GameTime();
    if (now < m_LastVibrateTime + interval) return;
    // The time is stored before Vibrate decides, so a refused vibration also uses up the interval.
    m_LastVibrateTime = now;
    Vibrate(isLong);
}

void VibrationUtil::DoubleVibrate(float interval) {
    Vibrate(false);
    Quarn::MotionUtil::SetTimeOut([] { Vibrate(false); }, interval);
}

void GameCouroutine::DelayDo(float delay, std::function<void()> cb, bool realTime) {
    StartCoroutine(IEnum_DelayDo(delay, std::move(cb), realTime));
}

// The parameters are taken by value because the body resumes after the caller has returned;
// references could dangle by then.
engine::Routine GameCouroutine::IEnum_DelayDo(float delay, std::function<void()> cb, bool realTime) {
    if (realTime) {
        co_yield engine::WaitForSecondsRealtime(delay);
    } else {
        co_yield engine::WaitForSeconds(delay);
    }
    if (cb) cb();
}

void GameCouroutine::OnLevelEnd(bool) { StopAllCoroutines(); }

void GameCouroutine::OnEnable() {
    // The lambda captures this, so OnDisable must remove the listener under the same key.
    Quarn::LevelEndEvent::AddListener(this, [this](bool isWin) { OnLevelEnd(isWin); });
}

void GameCouroutine::OnDisable() { Quarn::LevelEndEvent::RemoveListener(this); }
