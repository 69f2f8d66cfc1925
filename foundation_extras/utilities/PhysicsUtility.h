// Ray casts and overlap tests into shared result buffers of 32 entries, and
// layer-mask tests. The buffers are overwritten by the next query: main
// thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "engine/core/GameObject.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Physics3D.h"

namespace QuarnCommon {

class PhysicsUtility {
public:
    static constexpr int kBufferSize = 32;
    static std::array<engine::RaycastHit, kBufferSize> s_CachedHitInfoReuse;
    static std::array<engine::Collider2D*, kBufferSize> s_Collider2DReuse;
    static const engine::RaycastHit s_NoHit;

    // The number of hits written to the buffer (nearest first, at most 32).
    static int RaycastAllNonAlloc(engine::Vector3 pos, engine::Vector3 dir, float distance, uint32_t layerMask,
                                  bool ignoreTrigger);
    // The first hit the predicate accepts, else s_NoHit.
    static engine::RaycastHit RaycastAllNonAlloc(engine::Vector3 pos, engine::Vector3 dir, float distance,
                                                 uint32_t layerMask, bool ignoreTrigger,
                                                 const std::function<bool(const engine::RaycastHit&)>& predicate);
    // A buffered hit (possibly from an older cast); s_NoHit outside 0..31.
    static engine::RaycastHit GetRaycastResult(int index);
    static bool IsCollider2DOverlapPoint(engine::Vector2 point, const engine::Collider2D* theTestCollider);
};

class LayermaskExtensions {
public:
    // The mask's bit for the layer; layers outside 0..31 are in no mask.
    static bool ContainsLayer(uint32_t mask, int layer) {
        return layer >= 0 && layer < 32 && (mask & (1u << layer)) != 0;
    }
    static bool ContainsLayerOf(uint32_t mask, const engine::GameObject* go) {
        return go && ContainsLayer(mask, go->layer());
    }
};

}  // namespace QuarnCommon
