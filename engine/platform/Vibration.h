// Vibration of the device: the standard vibration and a short pulse.
#pragma once

#include <cstddef>

namespace engine {

enum class VibrationStyle {
    Standard,  // the device's default vibration
    Short,     // a short haptic pulse of kShortVibrationMs
};

constexpr int kShortVibrationMs = 40;

class Vibration {
public:
    virtual ~Vibration() = default;
    // Does nothing while disabled (haptics switched off).
    void Vibrate(VibrationStyle style);
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool enabled() const { return enabled_; }
    // Vibrations played since creation (not counting those while disabled).
    std::size_t playedCount() const { return played_; }

protected:
    virtual void Play(VibrationStyle style) = 0;

private:
    bool enabled_ = true;
    std::size_t played_ = 0;
};

// Desktop backend: a desktop has no vibration motor, so each vibration is
// written to the engine log at info level and counted.
class LogVibration final : public Vibration {
protected:
    void Play(VibrationStyle style) override;
};

}  // namespace engine
