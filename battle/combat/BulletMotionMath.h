// Small plane helpers shared by the emitter bullets and the pattern preview:
// headings in degrees about z (0 = up), and a designer motion setting turned
// into an engine tween.
#pragma once

#include <cmath>

#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "foundation/MotionUtil.h"

namespace BulletMotionMath {

inline engine::Quaternion ZRot(float degrees) { return engine::Quaternion::Euler(0.0f, 0.0f, degrees); }
// The unit direction of a heading.
inline engine::Vector2 UpOf(float degrees) {
    const float r = degrees * engine::kDeg2Rad;
    return {-std::sin(r), std::cos(r)};
}
// The heading of a direction in the plane.
inline float HeadingOf(engine::Vector2 d) { return std::atan2(-d.x, d.y) * engine::kRad2Deg; }
inline float Len(engine::Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

inline engine::TweenSettings<float> ToTween(const Quarn::SimpleMotionSettings<float>& s) {
    engine::TweenSettings<float> t;
    t.startValue = s.startValue;
    t.endValue = s.endValue;
    t.duration = s.duration;
    t.delay = s.delay;
    t.loops = s.loops;
    switch (s.ease) {
        case Quarn::MotionEase::InQuad: t.ease = engine::Ease::InQuad; break;
        case Quarn::MotionEase::OutQuad: t.ease = engine::Ease::OutQuad; break;
        case Quarn::MotionEase::InOutQuad: t.ease = engine::Ease::InOutQuad; break;
        case Quarn::MotionEase::InCubic: t.ease = engine::Ease::InCubic; break;
        case Quarn::MotionEase::OutCubic: t.ease = engine::Ease::OutCubic; break;
        case Quarn::MotionEase::InOutCubic: t.ease = engine::Ease::InOutCubic; break;
        default: t.ease = engine::Ease::Linear; break;
    }
    return t;
}

}  // namespace BulletMotionMath
