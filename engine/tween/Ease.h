// Easing functions of the tween library: the common Penner curves by name,
// plus designer curves (AnimationCurve) for custom shapes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

enum class Ease : uint8_t {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
    Count
};

// Eased progress for t in [0, 1]; t outside is clamped. Back and elastic
// curves overshoot [0, 1] in between, every curve gives 0 at 0 and 1 at 1.
float EvaluateEase(Ease ease, float t);

// Designer data names ("Linear", "OutQuad", ...), case-sensitive.
std::string_view EaseName(Ease ease);
std::optional<Ease> EaseFromName(std::string_view name);

}  // namespace engine
