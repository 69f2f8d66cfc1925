// One-shot sounds by resource path (throttled per path on real time), sounds
// and music by sound id, vibration that honours the player's setting, and the
// delayed-call host that drops its calls when a level ends.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "engine/core/Routine.h"
#include "foundation/SingletonComponent.h"

class AudioUtil {
public:
    // Plays unless the same path played less than minInterval real seconds ago.
    static void PlayOneShot(const std::string& clipName, float minInterval);
    static void PlaySoundWithId(const std::string& id, float minInterval);
    static void StopSoundWithId(const std::string& id);
    // Music at volume 0.7.
    static void PlayBGMWithId(const std::string& id);
    static void ResetForTests() { _lastPlayTime().clear(); }

private:
    static std::unordered_map<std::string, float>& _lastPlayTime();
};

class VibrationUtil {
public:
    // Vibrates through the platform's service when it exists and the player
    // allows it (allowed while the records are not loaded).
    static void Vibrate(bool isLong);
    // At most one vibration per `interval` seconds of scaled game time, shared by all callers.
    static void VibrateInterval(bool isLong, float interval);
    // A short vibration now and another `interval` unscaled seconds later.
    static void DoubleVibrate(float interval);
    static void ResetForTests() { m_LastVibrateTime = 0.0f; }

private:
    static inline float m_LastVibrateTime = 0.0f;
};

// The persistent host of delayed callbacks; a LevelEnd drops every pending one.
class GameCouroutine : public QuarnCommon::SingletonComponent<GameCouroutine> {
public:
    GameCouroutine() = default;
    GameCouroutine(const GameCouroutine& o) : SingletonComponent(o) {}

    void DelayDo(float delay, std::function<void()> cb, bool realTime);
    // The routine without starting it: waits `delay` seconds (real or scaled),
    // then calls cb.
    static engine::Routine IEnum_DelayDo(float delay, std::function<void()> cb, bool realTime);
    void OnLevelEnd(bool isWin);

    void OnEnable() override;
    void OnDisable() override;
};
