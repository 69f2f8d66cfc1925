// Hierarchy and placement of scene objects.
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/HierarchyStamp.h"
#include "engine/core/Internal.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"

namespace engine {

// Keeps the parent and child links of scene objects and converts between local and world
// placement. The local position, rotation and scale are the source; world values are derived
// through the parents and remembered with the stamp of the chain they came from, so a remembered
// value counts only while that stamp still matches. Code that writes placement or links directly
// must therefore take a new stamp, and refresh the identity flag when local values change.
Transform::Transform(const Transform& other)
    : Component(other),
      m_localPosition(other.m_localPosition),
      m_localRotation(other.m_localRotation),
      m_localScale(other.m_localScale),
      m_version(NextStamp()),
      m_turnVersion(m_version),
      m_identity(other.m_identity) {}

void Transform::CopyPlacementFrom(const Transform& other) {
    m_localPosition = other.m_localPosition;
    m_localRotation = other.m_localRotation;
    m_localScale = other.m_localScale;
    m_identity = other.m_identity;
    // A fresh stamp: a change watcher of the chain sees the replacement.
    m_version = m_turnVersion = NextStamp();
    PlacementWatch::changed = true;  // the node replaced may have been watched
    ++PlacementWatch::objectChanges;
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->m_parent) t = t->m_parent;
    return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return m_children[static_cast<size_t>(index)];
}

// Searches the parent's children, or the scene's roots for a node without a parent. It also gives
// 0 when there is no scene or the node is not listed, so 0 alone does not prove it is first.
int Transform::GetSiblingIndex() const {
    const std::vector<Transform*>* list = nullptr;
    if (m_parent) {
        list = &m_parent->m_children;
        auto it = std::find(list->begin(), list->end(), this);
        return it == list->end() ? 0 : static_cast<int>(it - list->begin());
    }
    Scene* s = gameObject()->scene();
    if (!s) return 0;
    const auto& roots = s->GetRootGameObjects();
    auto it = std::find(roots.begin(), roots.end(), gameObject());
    return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
}

namespace {
// The index is the final position, applied after the item is taken out: moving B to 2 in A, B, C,
// D gives A, C, B, D. Clamping to the shortened list turns a too large index into the end.
template <class T>
void MoveInList(std::vector<T*>& list, T* item, int index) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return;
    list.erase(it);
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, item);
}
}  // namespace

void Transform::SetSiblingIndex(int index) {
    if (m_parent) {
        MoveInList(m_parent->m_children, const_cast<Transform*>(this), index);
        m_parent->OnChildrenChanged();
    } else if (Scene* s = gameObject()->scene()) {
        MoveInList(s->m_roots, gameObject(), index);
    }
    m_version = m_turnVersion = NextStamp();
    Touched();
    BumpHierarchyStamp();
    MarkLayoutDirty();
    OnParentChanged();
}

// The huge index is clamped to the end of the list.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// A node counts as a child of itself, which SetParent relies on to refuse a node as its own
// parent.
bool Transform::IsChildOf(const Transform* other) const {
    if (!other) return false;
    for (const Transform* t = this; t; t = t->m_parent)
        if (t == other) return true;
    return false;
}

// Walks one path part at a time; empty parts are skipped, so "a//b" equals "a/b". Only the first
// living child with a matching name is followed, without trying a later namesake. A path that ends
// at the starting node, such as an empty one or "Arm/..", gives null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Transform* next = nullptr;
        if (part == "..") {
            next = cur->m_parent;
        } else {
            for (Transform* k : cur->m_children)
                if (!k->IsDestroyed() && k->gameObject()->name() == part) {
                    next = k;
                    break;
                }
        }
        cur = next;
    }
    return cur == this ? nullptr : const_cast<Transform*>(cur);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent && parent->IsDestroyed()) parent = nullptr;
    if (parent == m_parent || IsDestroyed()) return;
    if (parent && parent->IsChildOf(this)) {
        Log::Error("SetParent: \"" + gameObject()->name() + "\" cannot become a child of its own descendant \"" +
                   parent->gameObject()->name() + "\"");
        return;
    }
    Vector3 wp, ws;
    Quaternion wr;
    if (worldPositionStays) {
        wp = position();
        wr = rotation();
        ws = lossyScale();
    }
    GameObject* go = gameObject();
    Scene* scene = go->scene();
    Transform* oldParent = m_parent;
    if (m_parent) {
        EraseFromBack(m_parent->m_children, this);
    } else {
        SceneManager::RemoveRoot(go);
    }
    m_parent = parent;
    if (parent) parent->m_children.push_back(this);
    else SceneManager::AddRoot(scene ? scene : SceneManager::GetActiveScene(), go);
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vector3 ps = parent ? parent->lossyScale() : Vector3::one();
        auto div = [](float a, float b) { return std::fabs(b) > kEpsilon ? a / b : a; };
        m_localScale = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
        UpdateIdentity();
    }
    m_version = m_turnVersion = NextStamp();
    Touched();
    BumpHierarchyStamp();
    if (m_holdsCanvas) {
        if (parent) parent->MarkHoldsCanvas();
        BumpCanvasRootStamp();
    }
    MarkLayoutDirty();
    if (oldParent) oldParent->MarkLayoutDirty();
    OnParentChanged();
    if (oldParent) oldParent->OnChildrenChanged();
    if (parent) parent->OnChildrenChanged();
    go->UpdateActiveInHierarchy(parent ? parent->gameObject()->activeInHierarchy() : true);
}

void Transform::DetachChildren() {
    // SetParent erases from m_children, so the loop needs its own copy.
    std::vector<Transform*> kids = m_children;
    for (Transform* k : kids) k->SetParent(nullptr, true);
}

// An identity node (every unit's container, the world, is one) passes points
// and rotations through unchanged. The conversions walk the chain in a loop,
// each node's step the same as a call per node would make it.
Vector3 Transform::TransformPoint(Vector3 p) const {
    for (const Transform* t = this; t; t = t->m_parent)
        if (!t->m_identity) p = t->m_localPosition + t->m_localRotation * Vector3::Scale(t->m_localScale, p);
    return p;
}

Vector3 Transform::InverseTransformPoint(Vector3 w) const {
    // From world space down one node into its local space.
    auto down = [](const Transform* t, Vector3 local) {
        if (t->m_identity) return local;
        Vector3 v = t->m_localRotation.inverse() * (local - t->m_localPosition);
        auto div = [](float a, float b) { return std::fabs(b) > kEpsilon ? a / b : 0.0f; };
        return Vector3{div(v.x, t->m_localScale.x), div(v.y, t->m_localScale.y), div(v.z, t->m_localScale.z)};
    };
    // The chain gathered, then gone down from the root; a chain deeper
    // than the room here goes up a call per node first.
    constexpr int kRoom = 32;
    const Transform* chain[kRoom];
    int n = 0;
    for (const Transform* t = this; t; t = t->m_parent) {
        if (n == kRoom) return down(this, m_parent->InverseTransformPoint(w));
        chain[n++] = t;
    }
    for (int i = n - 1; i >= 0; --i) w = down(chain[i], w);
    return w;
}

Vector3 Transform::TransformVector(Vector3 v) const {
    for (const Transform* t = this; t; t = t->m_parent)
        if (!t->m_identity) v = t->m_localRotation * Vector3::Scale(t->m_localScale, v);
    return v;
}

Vector3 Transform::InverseTransformVector(Vector3 w) const {
    Vector3 local = m_parent ? m_parent->InverseTransformVector(w) : w;
    if (m_identity) return local;
    Vector3 v = m_localRotation.inverse() * local;
    auto div = [](float a, float b) { return std::fabs(b) > kEpsilon ? a / b : 0.0f; };
    return {div(v.x, m_localScale.x), div(v.y, m_localScale.y), div(v.z, m_localScale.z)};
}

// Needs a parent. The node's own rotation and scale play no part, because they do not move its
// origin.
Vector3 Transform::DerivePosition(uint64_t chain) const {
    m_worldPosition = m_parent->TransformPoint(m_localPosition);
    m_positionAt = chain;
    return m_worldPosition;
}

void Transform::SetPosition(Vector3 w) {
    // Under identity nodes only (a unit in its world container) the local
    // position is `w` itself, and so is the world position derived from it:
    // remember it now, so the readers that follow (the colliders' sync, the
    // systems reading the unit) find it rather than derive it again.
    const Transform* t = m_parent;
    while (t && t->m_identity) t = t->m_parent;
    // Some ancestor changes points, so the local value has to be worked out through the chain.
    if (t) {
        m_localPosition = m_parent->InverseTransformPoint(w);
        Changed();
        return;
    }
    m_localPosition = w;
    const uint64_t stamp = s_stamp + 1;  // the one Changed() takes
    Changed();
    // If Changed() led to yet another stamp on this node, `w` may be out of date and is not
    // remembered.
    if (m_parent && m_version == stamp) {
        m_worldPosition = w;
        m_positionAt = stamp;
    }
}

Quaternion Transform::DeriveRotation(uint64_t chain) const {
    const Quaternion up = m_parent->rotation();
    m_worldRotation = m_identity ? up : up * m_localRotation;
    m_rotationAt = chain;
    return m_worldRotation;
}

void Transform::SetRotation(Quaternion q) {
    if (!m_parent) {
        m_localRotation = q;
        Changed(true);
        return;
    }
    // The world rotation is worked out here anyway, and the world position
    // and scale do not depend on this node's own rotation: the remembered
    // ones stay valid, and the new rotation is remembered (bullets turn and
    // move every step, and their colliders read all three).
    uint64_t moved, turned;
    // Read before Changed() takes a new stamp; afterwards there would be no telling whether the
    // remembered position and scale were current.
    ChainStamps(moved, turned);
    const bool positionKept = m_positionAt == moved, scaleKept = m_scaleAt == turned;
    const Quaternion up = m_parent->rotation();
    // Under a parent turned 90 degrees about Y, a wanted 120 degrees about Y becomes a local 30.
    m_localRotation = up.inverse() * q;
    const uint64_t stamp = s_stamp + 1;  // the one Changed() takes
    Changed(true);
    // A different stamp means the node changed again, so nothing is carried over.
    if (m_version != stamp) return;
    // As DeriveRotation would: the parent's rotation has not changed since.
    m_worldRotation = m_identity ? up : up * m_localRotation;
    m_rotationAt = stamp;
    if (positionKept) m_positionAt = stamp;
    if (scaleKept) m_scaleAt = stamp;
}

void Transform::SetPositionAndRotation(Vector3 w, Quaternion q) {
    // Under identity nodes only (a bullet in its world container) both local
    // values come as SetPosition and SetRotation would give them, in one
    // change, and the world values they lead to are remembered.
    const Transform* t = m_parent;
    while (t && t->m_identity) t = t->m_parent;
    if (t || !m_parent) {
        SetPosition(w);
        SetRotation(q);
        return;
    }
    uint64_t moved, turned;
    ChainStamps(moved, turned);
    const bool scaleKept = m_scaleAt == turned;
    const Quaternion up = m_parent->rotation();
    m_localPosition = w;
    m_localRotation = up.inverse() * q;
    const uint64_t stamp = s_stamp + 1;  // the one Changed() takes
    Changed(true);
    if (m_version != stamp) return;
    m_worldPosition = w;
    m_positionAt = stamp;
    m_worldRotation = m_identity ? up : up * m_localRotation;
    m_rotationAt = stamp;
    if (scaleKept) m_scaleAt = stamp;
}

Vector3 Transform::lossyScale() const {
    if (!m_parent) return m_localScale;
    const uint64_t chain = chainTurnVersion();
    return m_scaleAt == chain ? m_lossyScale : DeriveScale(chain);
}

Vector3 Transform::DeriveScale(uint64_t chain) const {
    const Vector3 up = m_parent->lossyScale();
    // Multiplies axis by axis and leaves rotation out: (2, 1, 1) above (3, 1, 1) gives (6, 1, 1).
    m_lossyScale = m_identity ? up : Vector3::Scale(up, m_localScale);
    m_scaleAt = chain;
    return m_lossyScale;
}

void Transform::Translate(Vector3 delta, bool worldSpace) {
    if (worldSpace) SetPosition(position() + delta);
    else SetPosition(position() + TransformDirection(delta));
}

// Multiplying on the right turns the node about its own current axes, not the parent's.
void Transform::Rotate(Vector3 e) { SetLocalRotation(m_localRotation * Quaternion::Euler(e)); }

}  // namespace engine
