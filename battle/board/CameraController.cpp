/*
 * LateUpdate runs the chain: followPosition moves the Follow object, whose x and y then move this
 * component's transform, so code that wants the camera elsewhere changes followPosition. Awake
 * creates the Follow object and publishes the instance, and until then the update does nothing.
 * Shakes skip that chain and go straight to the Camera on the same object.
 */
#include "battle/board/CameraController.h"

#include <algorithm>

#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderSystem.h"

void CameraController::Awake() {
    s_instance = this;
    engine::GameObject* f = engine::GameObject::Create("Follow");
    m_follow = f;
}

void CameraController::OnDestroy() {
    // Clears the shared pointer only while it still names this controller, so a newer one that
    // took over in Awake stays registered.
    if (s_instance.Get() == this) s_instance.Reset();
    if (engine::GameObject* f = m_follow.Get()) engine::Destroy(f);
}

// Null for a disabled camera, which freezes following; PlayerShake looks the camera up itself and
// so still reaches a disabled one.
engine::Camera* CameraController::Brain() const {
    engine::Camera* cam = gameObject()->GetComponent<engine::Camera>();
    return cam && cam->isActiveAndEnabled() ? cam : nullptr;
}

void CameraController::LateUpdate() {
    engine::Camera* cam = Brain();
    engine::GameObject* f = m_follow.Get();
    if (!cam || !f) return;
    engine::Vector3 d = f->transform()->position() - followPosition;
    // The limit is a squared distance, so moves under 0.00001 units are skipped.
    if (d.x * d.x + d.y * d.y + d.z * d.z >= 1e-10f) f->transform()->SetPosition(followPosition);
    // The camera follows "Follow" in the plane and keeps its own depth.
    engine::Vector3 target = f->transform()->position();
    engine::Vector3 here = transform()->position();
    if (here.x != target.x || here.y != target.y) transform()->SetPosition({target.x, target.y, here.z});
    if (cam->orthographicSize != baseOrthSize) cam->orthographicSize = baseOrthSize;
}

void CameraController::PlayerShake(int index) {
    if (index < 0 || index >= static_cast<int>(ShakeSources.size())) return;
    if (engine::Camera* cam = gameObject()->GetComponent<engine::Camera>()) {
        const ImpulseSource& s = ShakeSources[static_cast<size_t>(index)];
        cam->Shake(s.duration, s.strength);
    }
}

float CameraController::BaseOrthSizeFor(float screenWidth, float screenHeight, float orthSize) {
    // Written as a negated test so that NaN is caught along with zero and negative widths. A 1080
    // x 2400 screen gives 2.222 / 1.778 * 0.9 = 1.125, so size 8 becomes 9; 1080 x 1920 gives 0.9,
    // raised to 1.
    if (!(screenWidth > 0.0f)) return orthSize;
    return std::max(1.0f, (screenHeight / screenWidth) / (16.0f / 9.0f) * 0.9f) * orthSize;
}

void CameraController::ReadFields(engine::FieldReader& r) {
    nlohmann::json list;
    if (!r.Read("shakeSources", list)) return;
    if (!list.is_array()) r.Fail("shakeSources", "must be a list of { \"duration\", \"strength\" }");
    // A list that is present replaces the old one, even when empty; an absent field leaves it
    // alone.
    ShakeSources.clear();
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& e = list[i];
        ImpulseSource s;
        auto num = [&](const char* key, float& out) {
            // A missing key keeps the struct's default.
            if (!e.is_object() || !e.contains(key)) return;
            if (!e[key].is_number() || e[key].get<float>() < 0.0f)
                r.Fail("shakeSources", "entry " + std::to_string(i) + ": \"" + key + "\" must be a number of 0 or more");
            out = e[key].get<float>();
        };
        if (!e.is_object()) r.Fail("shakeSources", "entry " + std::to_string(i) + " must be an object");
        num("duration", s.duration);
        num("strength", s.strength);
        ShakeSources.push_back(s);
    }
}
