// Tweens bound to scene objects, and the common transform tweens.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

namespace engine {

class Transform;

// Added by TweenHandle::SetLink: kills the object's tweens when it is destroyed.
class TweenLink final : public Component {
public:
    TweenLink() = default;
    TweenLink(const TweenLink&) : Component() {}  // a clone starts with no tweens of its own
    void OnDestroy() override;
};

// Transform tweens; each starts from the value the transform has when the
// tween starts (after its delay) and is linked to the transform's object.
namespace Tweens {
TweenHandle Move(Transform* t, Vector3 to, float duration);
TweenHandle LocalMove(Transform* t, Vector3 to, float duration);
TweenHandle Scale(Transform* t, Vector3 to, float duration);
TweenHandle LocalRotateZ(Transform* t, float toDegrees, float duration);
TweenHandle ShakeLocalPosition(Transform* t, float duration, Vector3 strength, int vibrato = 10,
                               float randomness = 90.0f, bool fadeOut = true);
}  // namespace Tweens

}  // namespace engine
