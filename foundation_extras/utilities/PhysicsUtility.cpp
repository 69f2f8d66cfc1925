/*
 * Runs engine queries into growable scratch vectors, then copies at most kBufferSize results into
 * fixed static arrays that callers can read. Entries past the returned count are left from earlier
 * queries, so the count must be kept with the buffer. The predicate overload builds on the
 * counting one.
 */
#include "foundation_extras/utilities/PhysicsUtility.h"

#include <algorithm>
#include <vector>

namespace QuarnCommon {

std::array<engine::RaycastHit, PhysicsUtility::kBufferSize> PhysicsUtility::s_CachedHitInfoReuse{};
std::array<engine::Collider2D*, PhysicsUtility::kBufferSize> PhysicsUtility::s_Collider2DReuse{};
const engine::RaycastHit PhysicsUtility::s_NoHit{};

namespace {
// Scratch space of the engine queries, kept so a query does not allocate
// once it has grown.
std::vector<engine::RaycastHit>& HitScratch() {
    static std::vector<engine::RaycastHit> v;
    return v;
}
std::vector<engine::Collider2D*>& ColliderScratch() {
    static std::vector<engine::Collider2D*> v;
    return v;
}
}  // namespace

int PhysicsUtility::RaycastAllNonAlloc(engine::Vector3 pos, engine::Vector3 dir, float distance, uint32_t layerMask,
                                       bool ignoreTrigger) {
    auto& hits = HitScratch();
    engine::Physics3D::RaycastAll(pos, dir, distance, layerMask,
                                  ignoreTrigger ? engine::QueryTriggers::Ignore : engine::QueryTriggers::Collide, hits);
    const int n = std::min(static_cast<int>(hits.size()), kBufferSize);
    // Results beyond the 32nd are dropped here, and n keeps the copy within both containers.
    std::copy_n(hits.begin(), n, s_CachedHitInfoReuse.begin());
    return n;
}

engine::RaycastHit PhysicsUtility::RaycastAllNonAlloc(engine::Vector3 pos, engine::Vector3 dir, float distance,
                                                      uint32_t layerMask, bool ignoreTrigger,
                                                      const std::function<bool(const engine::RaycastHit&)>& predicate) {
    // The cast runs even without a predicate, so the shared buffer is refilled in either case.
    const int n = RaycastAllNonAlloc(pos, dir, distance, layerMask, ignoreTrigger);
    if (!predicate) return s_NoHit;
    for (int i = 0; i < n; ++i) {
        // The predicate must not start another cast through this class, as that would overwrite
        // the buffer while n still describes the old one. The accepted hit is returned by value
        // and survives later queries.
        if (predicate(s_CachedHitInfoReuse[i])) return s_CachedHitInfoReuse[i];
    }
    return s_NoHit;
}

engine::RaycastHit PhysicsUtility::GetRaycastResult(int index) {
    if (index < 0 || index >= kBufferSize) return s_NoHit;
    return s_CachedHitInfoReuse[index];
}

bool PhysicsUtility::IsCollider2DOverlapPoint(engine::Vector2 point, const engine::Collider2D* theTestCollider) {
    auto& found = ColliderScratch();
    found.clear();
    const int n = std::min(engine::Physics2D::OverlapPoint(point, engine::ContactFilter2D{}, found, kBufferSize), kBufferSize);
    std::copy_n(found.begin(), n, s_Collider2DReuse.begin());
    // Only the first n slots are searched, because later ones may hold pointers from an older
    // query. The collider is compared by address and not dereferenced.
    return std::find(s_Collider2DReuse.begin(), s_Collider2DReuse.begin() + n, theTestCollider) !=
           s_Collider2DReuse.begin() + n;
}

}  // namespace QuarnCommon
