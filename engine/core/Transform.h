// A scene object's place in the hierarchy: parent, ordered children (sibling
// index), and local position, rotation and scale; world values are derived from
// the parents on demand. Every scene object has exactly one, created with it.
// A derived node type (the UI's rectangle node) can replace it with
// AddComponent<Derived>(), which keeps the place in the hierarchy and local values.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/PlacementWatch.h"

namespace engine {

class Transform : public Component {
public:
    Transform() : m_version(NextStamp()), m_turnVersion(m_version) {}

    // Hierarchy.
    Transform* parent() const { return m_parent; }
    // Re-parents; `worldPositionStays` keeps the world placement, otherwise the
    // local values stay. A null parent makes this a root of its scene. Refuses
    // (and logs) a parent that is this node or one of its descendants.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root() const;
    int childCount() const { return static_cast<int>(m_children.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return m_children; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);  // clamped to the valid range
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform* other) const;  // true for itself too, like the engine
    // The descendant at a name or "a/b/c" path of names below this node, or null.
    Transform* Find(std::string_view path) const;
    // Makes every child a root (keeping world placement).
    void DetachChildren();

    // Local placement.
    Vector3 localPosition() const { return m_localPosition; }
    void SetLocalPosition(Vector3 p) { m_localPosition = p; Changed(); }
    Quaternion localRotation() const { return m_localRotation; }
    void SetLocalRotation(Quaternion q) { m_localRotation = q; Changed(true); }
    Vector3 localScale() const { return m_localScale; }
    void SetLocalScale(Vector3 s) { m_localScale = s; Changed(true); }
    Vector3 localEulerAngles() const { return m_localRotation.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }
    void SetLocalPositionAndRotation(Vector3 p, Quaternion q) { m_localPosition = p; m_localRotation = q; Changed(true); }

    // World placement.
    // Inline: the remembered answer is asked for many times a frame.
    Vector3 position() const {
        if (!m_parent) return m_localPosition;
        const uint64_t chain = chainVersion();
        return m_positionAt == chain ? m_worldPosition : DerivePosition(chain);
    }
    void SetPosition(Vector3 worldPosition);
    Quaternion rotation() const {
        if (!m_parent) return m_localRotation;
        const uint64_t chain = chainTurnVersion();
        return m_rotationAt == chain ? m_worldRotation : DeriveRotation(chain);
    }
    void SetRotation(Quaternion worldRotation);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    void SetPositionAndRotation(Vector3 p, Quaternion q);
    // Product of the scales up the chain (exact without rotated, non-uniform parents).
    Vector3 lossyScale() const;
    // The three world values at once, with one walk up the chain: the same
    // answers as position(), rotation() and lossyScale(). Inline: every moved
    // collider reads it at each step.
    struct WorldPlacement {
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    };
    WorldPlacement worldPlacement() const {
        if (!m_parent) return {m_localPosition, m_localRotation, m_localScale};
        uint64_t moved, turned;
        ChainStamps(moved, turned);
        return worldPlacementAt(moved, turned);
    }
    // chainVersion() and the stamp of the chain's last change of rotation,
    // scale or parents, in one walk up the chain. While the second stays,
    // the world rotation and scale stay too.
    void ChainStamps(uint64_t& moved, uint64_t& turned) const {
        moved = m_version;
        turned = m_turnVersion;
        for (const Transform* t = m_parent; t; t = t->m_parent) {
            moved = t->m_version > moved ? t->m_version : moved;
            turned = t->m_turnVersion > turned ? t->m_turnVersion : turned;
        }
    }
    // worldPlacement() and position() given the current ChainStamps.
    WorldPlacement worldPlacementAt(uint64_t moved, uint64_t turned) const {
        if (!m_parent) return {m_localPosition, m_localRotation, m_localScale};
        return {m_positionAt == moved ? m_worldPosition : DerivePosition(moved),
                m_rotationAt == turned ? m_worldRotation : DeriveRotation(turned),
                m_scaleAt == turned ? m_lossyScale : DeriveScale(turned)};
    }
    Vector3 positionAt(uint64_t moved) const {
        if (!m_parent) return m_localPosition;
        return m_positionAt == moved ? m_worldPosition : DerivePosition(moved);
    }

    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    Vector3 forward() const { return rotation() * Vector3::forward(); }

    void Translate(Vector3 delta, bool worldSpace = false);
    void Rotate(Vector3 eulerDegrees);

    // Conversions between this node's local space and world space.
    Vector3 TransformPoint(Vector3 localPoint) const;
    Vector3 InverseTransformPoint(Vector3 worldPoint) const;
    Vector3 TransformDirection(Vector3 localDirection) const { return rotation() * localDirection; }
    Vector3 InverseTransformDirection(Vector3 worldDirection) const { return rotation().inverse() * worldDirection; }
    Vector3 TransformVector(Vector3 localVector) const;
    Vector3 InverseTransformVector(Vector3 worldVector) const;

    // Changes on every change of this node's local placement or parent (not
    // ancestors'): each change takes a stamp from one counter shared by all
    // nodes, so a later change anywhere always has a larger stamp.
    uint64_t version() const { return m_version; }
    // The largest version of this node and its ancestors. It grows whenever
    // the world placement may have changed: a change of any node on the chain,
    // or of the chain itself, gives that node a stamp larger than any before.
    uint64_t chainVersion() const {
        uint64_t v = m_version;
        for (const Transform* t = m_parent; t; t = t->m_parent) v = t->m_version > v ? t->m_version : v;
        return v;
    }

    // Whether this node is a UI rectangle (RectTransform): a flag, so layout
    // can ask up the hierarchy every frame without a dynamic_cast per node.
    bool isRectTransform() const { return m_isRectTransform; }

    // For the UI layout walk: something at or below this node changed in a
    // way the walk has to see (a rectangle's size or anchors, a new child or
    // parent, an activation, a component added or removed). Marks the node
    // and every ancestor; the walk leaves a clean subtree whose parent
    // rectangle stands as it was alone, and clears what it has laid out.
    void MarkLayoutDirty() {
        for (Transform* t = this; t; t = t->m_parent) t->m_layoutDirty = true;
    }
    bool layoutDirty() const { return m_layoutDirty; }
    void ClearLayoutDirty() { m_layoutDirty = false; }

    // Marks this node as watched under the current PlacementWatch
    // generation: a change of it raises PlacementWatch::changed.
    void WatchPlacement() const { m_watchedAt = PlacementWatch::generation; }

protected:
    Transform(const Transform& other);
    void MarkRectTransform() { m_isRectTransform = true; }
    // Called after the parent changed (derived nodes recompute their layout).
    virtual void OnParentChanged() {}
    // Called after the local placement changed.
    virtual void OnLocalChanged() {}
    // Called on a parent after a child was added, removed or moved among its siblings.
    virtual void OnChildrenChanged() {}

private:
    friend class GameObject;
    static uint64_t NextStamp() { return ++s_stamp; }
    Vector3 DerivePosition(uint64_t chain) const;
    Quaternion DeriveRotation(uint64_t chain) const;
    Vector3 DeriveScale(uint64_t chain) const;
    void UpdateIdentity() {
        m_identity = m_localPosition == Vector3{} && m_localRotation == Quaternion::identity() &&
                     m_localScale == Vector3::one();
    }
    // `turned`: the rotation or scale changed too (or may have).
    void Changed(bool turned = false) {
        m_version = NextStamp();
        Touched();
        if (turned) m_turnVersion = m_version;
        UpdateIdentity();
        OnLocalChanged();
    }
    void CopyPlacementFrom(const Transform& other);
    // Tells a watcher of this node's placement that it changed.
    void Touched() const {
        if (m_watchedAt == PlacementWatch::generation) PlacementWatch::changed = true;
    }

    static inline uint64_t s_stamp = 0;  // scene objects live on the main thread only
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    Vector3 m_localPosition;
    Quaternion m_localRotation;
    Vector3 m_localScale = Vector3::one();
    uint64_t m_version;
    // The stamp of the last change of rotation, scale or parent: the world
    // rotation and scale only depend on those, so moving a unit keeps them.
    uint64_t m_turnVersion;
    uint64_t chainTurnVersion() const {
        uint64_t v = m_turnVersion;
        for (const Transform* t = m_parent; t; t = t->m_parent) v = t->m_turnVersion > v ? t->m_turnVersion : v;
        return v;
    }
    // World position, rotation and scale as last derived, valid while the chain
    // version they were derived at still stands (0: none yet). Reading them
    // is far more common than moving: several systems read a unit each frame.
    mutable uint64_t m_positionAt = 0, m_rotationAt = 0, m_scaleAt = 0;
    mutable Vector3 m_worldPosition, m_lossyScale;
    mutable Quaternion m_worldRotation;
    // The local placement is the identity: conversions pass through it.
    bool m_identity = true;
    bool m_isRectTransform = false;
    bool m_layoutDirty = true;
    // A canvas is, or once was, on this object or below it (never cleared:
    // a stale mark only costs a needless canvas-root stamp bump). Every
    // ancestor of a marked node is marked.
    bool m_holdsCanvas = false;
    void MarkHoldsCanvas() {
        for (Transform* t = this; t && !t->m_holdsCanvas; t = t->m_parent) t->m_holdsCanvas = true;
    }
    // The PlacementWatch generation it was last watched under (0: never).
    mutable uint32_t m_watchedAt = 0;
};

}  // namespace engine
