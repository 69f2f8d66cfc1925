/*
 * Builds tweens that read and write a transform through getter and setter callbacks, and ties them
 * to the life of the object that owns it. Each builder hands its callbacks to the shared
 * TweenManager, then calls SetLink, which makes the object the tween's target and puts a TweenLink
 * on it. When that component is destroyed, it kills the tweens by that same target.
 * InstallTweenSystem hooks the manager into the frame loop.
 */
#include "engine/tween/TweenLink.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

void InstallTweenSystem() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The instance is looked up again each frame, not captured, because the reset hook below can
    // replace it.
    Engine::AddSystem(FramePhase::AfterUpdate, "tween",
                      [] { TweenManager::Instance().Update(Time::deltaTime(), Time::unscaledDeltaTime()); });
    Engine::AddResetHook("tween", [] { TweenManager::ResetInstance(); });
}

void TweenLink::OnDestroy() {
    if (gameObject()) TweenManager::Instance().Kill(gameObject());
}

TweenHandle& TweenHandle::SetLink(GameObject* object) {
    // A finished tween or dead object leaves the handle unchanged, and chained calls still work.
    if (!IsActive() || !IsAlive(object)) return *this;
    SetTarget(object);
    // Tweens on one object share a single TweenLink, since its kill covers them all.
    object->GetOrAddComponent<TweenLink>();
    return *this;
}

namespace Tweens {

namespace {
// The setters hold the transform weakly: a tween that outlives its object
// (unlinked by hand) writes nothing.
template <class Get, class Set>
TweenHandle Make(Transform* t, Vector3 to, float duration, Get get, Set set) {
    WeakRef<Transform> ref(t);
    TweenHandle h = TweenManager::Instance().To<Vector3>(
        [ref, get] { Transform* tr = ref.Get(); return tr ? get(tr) : Vector3{}; },
        [ref, set](Vector3 v) { if (Transform* tr = ref.Get()) set(tr, v); }, to, duration);
    // A null transform still yields a tween, but an unlinked one whose setter does nothing.
    if (t) h.SetLink(t->gameObject());
    return h;
}
}  // namespace

TweenHandle Move(Transform* t, Vector3 to, float duration) {
    return Make(t, to, duration, [](Transform* tr) { return tr->position(); },
                [](Transform* tr, Vector3 v) { tr->SetPosition(v); });
}

TweenHandle LocalMove(Transform* t, Vector3 to, float duration) {
    return Make(t, to, duration, [](Transform* tr) { return tr->localPosition(); },
                [](Transform* tr, Vector3 v) { tr->SetLocalPosition(v); });
}

TweenHandle Scale(Transform* t, Vector3 to, float duration) {
    return Make(t, to, duration, [](Transform* tr) { return tr->localScale(); },
                [](Transform* tr, Vector3 v) { tr->SetLocalScale(v); });
}

TweenHandle LocalRotateZ(Transform* t, float toDegrees, float duration) {
    WeakRef<Transform> ref(t);
    TweenHandle h = TweenManager::Instance().To<float>(
        [ref] {
            Transform* tr = ref.Get();
            if (!tr) return 0.0f;
            float z = tr->localEulerAngles().z;
            // Maps angles above 180 to negative ones: 270 becomes -90, so a tween to 0 turns 90
            // degrees, not 270.
            return z > 180.0f ? z - 360.0f : z;
        },
        [ref](float z) {
            // Writes the whole rotation, so any x or y tilt is reset to zero.
            if (Transform* tr = ref.Get()) tr->SetLocalRotation(Quaternion::Euler(0.0f, 0.0f, z));
        },
        toDegrees, duration);
    if (t) h.SetLink(t->gameObject());
    return h;
}

TweenHandle ShakeLocalPosition(Transform* t, float duration, Vector3 strength, int vibrato, float randomness,
                               bool fadeOut) {
    WeakRef<Transform> ref(t);
    // Read once, at this call, so moving the object later does not shift the shake's origin.
    Vector3 origin = t ? t->localPosition() : Vector3{};
    TweenHandle h = TweenManager::Instance().Shake(
        origin, [ref](Vector3 v) { if (Transform* tr = ref.Get()) tr->SetLocalPosition(v); }, duration, strength,
        vibrato, randomness, fadeOut);
    if (t) h.SetLink(t->gameObject());
    return h;
}

}  // namespace Tweens
}  // namespace engine
