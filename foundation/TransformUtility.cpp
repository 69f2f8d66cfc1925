/*
 * Helpers that reset, re-parent, relayer, align and destroy engine nodes, and search them by name
 * or distance. Node arguments are tested with IsAlive first: the operations that change nodes then
 * return silently, while the two name searches throw. The one piece of shared state is the
 * installed sphere query, which the distance search reads on each call.
 */
#include "foundation/TransformUtility.h"

#include <limits>

#include "engine/ui/RectTransform.h"
#include "foundation/Singleton.h"

namespace QuarnCommon {
namespace {
// A function-local static, so the slot exists from its first use, even when a static initialiser
// elsewhere installs the query. It starts empty.
TransformUtility::SphereQuery& Query() {
    static TransformUtility::SphereQuery q;
    return q;
}
}  // namespace

void TransformUtility::SetSphereQuery(SphereQuery query) { Query() = std::move(query); }

void TransformUtility::ResetTransform(engine::Transform* tran) {
    if (!engine::IsAlive(tran)) return;
    if (auto* rect = dynamic_cast<engine::RectTransform*>(tran)) {
        rect->SetAnchoredPosition({0, 0});
        rect->SetOffsetMin({0, 0});
        rect->SetOffsetMax({0, 0});
    } else {
        tran->SetLocalPosition({0, 0, 0});
    }
    tran->SetLocalRotation(engine::Quaternion::identity());
    tran->SetLocalScale({1, 1, 1});
}

void TransformUtility::SetParent(engine::Transform* tran, engine::Transform* parent, bool resetTransform) {
    if (!engine::IsAlive(tran)) return;
    // From here on null is the single form of "no parent", so a destroyed pointer is neither
    // compared nor handed to the node.
    if (!engine::IsAlive(parent)) parent = nullptr;
    if (tran->parent() != parent) tran->SetParent(parent, false);
    if (resetTransform) ResetTransform(tran);
}

void TransformUtility::ReparentChildren(engine::Transform* tran, engine::Transform* targetTran, bool resetTransform) {
    if (!engine::IsAlive(tran)) return;
    if (!engine::IsAlive(targetTran)) {
        if (!resetTransform) tran->DetachChildren();
        return;
    }
    // Each SetParent takes a child out of this list, so counting down keeps the remaining indices
    // valid; counting up would skip children.
    for (int i = tran->childCount() - 1; i >= 0; --i) {
        engine::Transform* child = tran->GetChild(i);
        child->SetParent(targetTran, true);
        if (resetTransform) ResetTransform(child);
    }
}

void TransformUtility::ChangeLayer(engine::Transform* tran, int layer, bool includeChildren) {
    if (!engine::IsAlive(tran)) return;
    tran->gameObject()->SetLayer(layer);
    if (!includeChildren) return;
    for (engine::Transform* child : tran->children()) ChangeLayer(child, layer, true);
}

engine::Transform* TransformUtility::FindChild(engine::Transform* tran, std::string_view childName, bool recursive) {
    if (!engine::IsAlive(tran)) throw ArgumentNullException("tran");
    // The direct lookup comes before the descent at each level. A direct child therefore wins over
    // deeper ones, but a deep match under the first child wins over a shallower one under the
    // second.
    if (engine::Transform* direct = tran->Find(childName)) return direct;
    if (!recursive) return nullptr;
    for (engine::Transform* child : tran->children()) {
        if (engine::Transform* found = FindChild(child, childName, true)) return found;
    }
    return nullptr;
}

engine::Transform* TransformUtility::FindParent(engine::Transform* tran, std::string_view parentName, bool recursive) {
    if (!engine::IsAlive(tran)) throw ArgumentNullException("tran");
    for (engine::Transform* p = tran->parent(); p; p = p->parent()) {
        if (p->gameObject()->name() == parentName) return p;
        // Without `recursive` only the immediate parent is tested.
        if (!recursive) break;
    }
    return nullptr;
}

engine::Transform* TransformUtility::FindNearestTransform(engine::Vector3 origin, float radius, int layerMask,
                                                          const std::function<bool(engine::Transform*)>& filterFunc) {
    if (!Query()) return nullptr;
    std::vector<engine::Transform*> hits = Query()(origin, radius, layerMask);
    if (hits.empty()) return nullptr;
    engine::Transform* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (engine::Transform* hit : hits) {
        if (!engine::IsAlive(hit)) continue;
        // The filter sees live nodes only, and an empty filter accepts them all.
        if (filterFunc && !filterFunc(hit)) continue;
        float d = engine::Vector3::Distance(origin, hit->position());
        if (d < bestDistance) {
            bestDistance = d;
            best = hit;
        }
    }
    return best;
}

void TransformUtility::SyncTransform(engine::Transform* srcTran, engine::Transform* dstTran, bool worldSpace) {
    if (!engine::IsAlive(srcTran) || !engine::IsAlive(dstTran)) return;
    if (worldSpace) {
        // World mode copies position and rotation; the destination keeps its own scale.
        dstTran->SetPositionAndRotation(srcTran->position(), srcTran->rotation());
    } else {
        dstTran->SetLocalPositionAndRotation(srcTran->localPosition(), srcTran->localRotation());
        dstTran->SetLocalScale(srcTran->localScale());
    }
}

void TransformUtility::DestroyAllChilds(engine::Transform* trans) {
    if (!engine::IsAlive(trans)) return;
    // Destruction waits for the end of the frame, so looping until childCount reaches zero, as the
    // immediate variant does, would not end here.
    for (int i = trans->childCount() - 1; i >= 0; --i) engine::Destroy(trans->GetChild(i)->gameObject());
}

void TransformUtility::DestroyAllChildsImmediately(engine::Transform* trans) {
    if (!engine::IsAlive(trans)) return;
    while (trans->childCount() > 0) engine::DestroyImmediate(trans->GetChild(0)->gameObject());
}

}  // namespace QuarnCommon
