// Placement, re-parenting, destruction of children, layer changes, searches
// by name and a nearest-object search on the node hierarchy. Main thread only.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"

namespace QuarnCommon {

class TransformUtility {
public:
    // Local position zero (a UI node: anchored position and both corner
    // offsets zero), identity rotation, unit scale. Nothing for nothing.
    static void ResetTransform(engine::Transform* tran);
    // Re-parents (local values kept) only when the parent differs; a
    // destroyed parent counts as none. Then resets when asked.
    static void SetParent(engine::Transform* tran, engine::Transform* parent, bool resetTransform);
    // Moves every child, last first, under the target keeping world placement.
    static void ReparentChildren(engine::Transform* tran, engine::Transform* targetTran, bool resetTransform);
    static void ChangeLayer(engine::Transform* tran, int layer, bool includeChildren);
    // A direct child or path below `tran`, then (recursive) each child's
    // subtree in order. Nothing as `tran` raises ArgumentNullException("tran").
    static engine::Transform* FindChild(engine::Transform* tran, std::string_view childName, bool recursive);
    static engine::Transform* FindParent(engine::Transform* tran, std::string_view parentName, bool recursive);
    // The nearest node found by a sphere query at `origin` (see SetSphereQuery),
    // skipping nodes the filter rejects; equal distances keep the earlier hit.
    static engine::Transform* FindNearestTransform(engine::Vector3 origin, float radius, int layerMask,
                                                   const std::function<bool(engine::Transform*)>& filterFunc = nullptr);
    static void SyncTransform(engine::Transform* srcTran, engine::Transform* dstTran, bool worldSpace);
    // End-of-frame destruction of every child's object, last child first.
    static void DestroyAllChilds(engine::Transform* trans);
    // Immediate destruction of the first child's object until none is left.
    static void DestroyAllChildsImmediately(engine::Transform* trans);

    // The sweep of a sphere of `radius` from `origin` upwards over 0.01 units,
    // returning every hit on the layers of `layerMask` in the physics engine's
    // order. The engine has no 3D physics (a missing engine feature): without
    // a query installed the search finds nothing.
    using SphereQuery = std::function<std::vector<engine::Transform*>(engine::Vector3 origin, float radius, int layerMask)>;
    static void SetSphereQuery(SphereQuery query);
};

}  // namespace QuarnCommon
