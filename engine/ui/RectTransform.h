// The UI's rectangle node: a Transform whose local position follows from
// anchors (normalised points of the parent rectangle), pivot, size delta and
// anchored position, as the UI toolkit the game was designed for defines them:
//
//   size            = parent size * (anchorMax - anchorMin) + sizeDelta
//   rect (local)    = (-pivot * size, size)
//   localPosition   = parent rect min + parent size * lerp(anchorMin, anchorMax, pivot)
//                     + anchoredPosition
//
// Add it with AddComponent<RectTransform>() (it replaces the plain transform).
#pragma once

#include "engine/core/Transform.h"

namespace engine {

class Canvas;
class ContentSizeFitter;
class LayoutGroup;

class RectTransform : public Transform {
public:
    enum class Edge { Left, Right, Top, Bottom };
    enum class Axis { Horizontal, Vertical };

    RectTransform() { MarkRectTransform(); }
    // Copies placement settings (Instantiate clones through this).
    RectTransform(const RectTransform& other);

    Vector2 anchorMin() const { return m_anchorMin; }
    Vector2 anchorMax() const { return m_anchorMax; }
    Vector2 pivot() const { return m_pivot; }
    Vector2 sizeDelta() const { return m_sizeDelta; }
    Vector2 anchoredPosition() const;
    void SetAnchorMin(Vector2 v);
    void SetAnchorMax(Vector2 v);
    void SetAnchors(Vector2 min, Vector2 max);
    // The anchored position stays (the rectangle moves around the new pivot).
    void SetPivot(Vector2 v);
    void SetSizeDelta(Vector2 v);
    void SetAnchoredPosition(Vector2 v);
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);

    // Local rectangle (pivot at the origin).
    Rect rect() const;
    // Sets the size along an axis (keeping anchors).
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Corners in world space: bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(Vector3 (&corners)[4]) const;
    // The world-space bounding rectangle of the corners.
    Rect worldRect() const;
    // Whether a screen point lies inside (overlay canvases: screen = world).
    bool ContainsWorldPoint(Vector2 world) const;

    // The parent's local rectangle; a root without a parent rectangle uses (0,0,0,0).
    Rect ParentRect() const;
    // Recomputes the local position from the anchored position (after the
    // parent rectangle changed). Layout and canvases call this.
    void Reanchor();
    // rect() and Reanchor() for a parent rectangle the caller already has
    // (the layout walk hands each node's rectangle to its children rather
    // than have every node measure the whole chain above it): the same values.
    Rect RectIn(const Rect& parentRect) const;
    void ReanchorIn(const Rect& parentRect);
    // Bumped whenever this rectangle's size or placement changes.
    uint32_t rectVersion() const { return m_rectVersion; }
    // Whether setting the local placement again, unchanged, would leave the
    // anchored position as it is (it follows the local position exactly, or
    // is held): such a write changes nothing and may be left out.
    bool FollowsLocalPlacement() const;
    // Whether anchors, pivot, size and anchored position are these, bit for
    // bit, and the local position stands where they put it: placing the
    // rectangle so again would change nothing.
    bool IsPlacedAs(Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 sizeDelta, Vector2 anchoredPosition) const;

    // Engine-internal, for the layout walk: this object's first canvas,
    // content size fitter and layout group (null where it has none), looked
    // up again only after its component list changed.
    struct LayoutRoles {
        Canvas* canvas = nullptr;
        ContentSizeFitter* fitter = nullptr;
        LayoutGroup* group = nullptr;
    };
    const LayoutRoles& layoutRoles();
    // Engine-internal, for the layout walk: the parent rectangle it last
    // placed this node in (false: never placed).
    bool WalkedIn(const Rect& parentRect) const {
        return m_walked && m_walkParentRect.x == parentRect.x && m_walkParentRect.y == parentRect.y &&
               m_walkParentRect.width == parentRect.width && m_walkParentRect.height == parentRect.height;
    }
    void SetWalkedIn(const Rect& parentRect) {
        m_walkParentRect = parentRect;
        m_walked = true;
    }

    void Awake() override;
    void ReadFields(FieldReader& reader) override;

protected:
    void OnLocalChanged() override;
    void OnParentChanged() override;

private:
    Vector2 AnchorReference() const { return AnchorReferenceIn(ParentRect()); }
    Vector2 AnchorReferenceIn(const Rect& parentRect) const;
    void ApplyAnchoredPosition() { ApplyAnchoredPositionIn(ParentRect()); }
    void ApplyAnchoredPositionIn(const Rect& parentRect);

    Vector2 m_anchorMin{0.5f, 0.5f};
    Vector2 m_anchorMax{0.5f, 0.5f};
    Vector2 m_pivot{0.5f, 0.5f};
    Vector2 m_sizeDelta{100, 100};
    Vector2 m_anchoredPosition;
    bool m_applying = false;
    // Set while a template builds the node: its anchored position wins over
    // the plain local position the builder applies afterwards.
    bool m_holdAnchored = false;
    uint32_t m_rectVersion = 0;
    LayoutRoles m_roles;
    uint32_t m_rolesVersion = 0;
    bool m_rolesKnown = false;
    Rect m_walkParentRect;
    bool m_walked = false;
};

}  // namespace engine

namespace engine {

class Camera;

// Screen-point helpers for rectangles (drag and drop, hit tests). `camera` is
// the canvas's event camera; null for overlay canvases (screen = UI world).
class RectTransformUtility {
public:
    // Whether the screen point lies inside the rectangle.
    static bool RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint, const Camera* camera = nullptr);
    // The screen point on the rectangle's plane, in its local space; false when it cannot be found.
    static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint, const Camera* camera,
                                                   Vector2& localPoint);
    // The screen point on the rectangle's plane, in world space.
    static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint, const Camera* camera,
                                                   Vector3& worldPoint);
    static Vector2 WorldToScreenPoint(const Camera* camera, Vector3 worldPoint);
};

}  // namespace engine
