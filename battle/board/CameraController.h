// Keeps the battle camera on the map's follow point. The battle mode writes
// baseOrthSize and followPosition every frame while a map exists; the
// controller moves its "Follow" object there, keeps the camera on it and
// gives the camera that orthographic size. Impulse sources shake it.
//
// The engine has no virtual-camera rig: the Camera on the controller's object
// stands for the rig's brain and its active virtual camera (active while it
// is enabled), and an impulse source is a designer pair of shake duration and
// strength.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Camera;
}

class CameraController : public engine::Component {
public:
    struct ImpulseSource {
        float duration = 0.2f;
        float strength = 0.2f;
    };

    CameraController() = default;
    CameraController(const CameraController& o) : engine::Component(o), ShakeSources(o.ShakeSources) {}

    static CameraController* Instance() { return s_instance.Get(); }

    std::vector<ImpulseSource> ShakeSources;
    float baseOrthSize = 8.0f;
    engine::Vector3 followPosition;

    engine::GameObject* follow() const { return m_follow.Get(); }
    // Fires impulse source `index`; an index out of range does nothing.
    void PlayerShake(int index);

    // max(1, (screen height / width) / (16 / 9) * 0.9) * orthSize.
    static float BaseOrthSizeFor(float screenWidth, float screenHeight, float orthSize);

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;
    // Designer field: "shakeSources", a list of { "duration", "strength" }.
    void ReadFields(engine::FieldReader& reader) override;

private:
    engine::Camera* Brain() const;
    static inline engine::WeakRef<CameraController> s_instance;
    engine::WeakRef<engine::GameObject> m_follow;
};
