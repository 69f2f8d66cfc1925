/*
 * Computes where a rectangle node sits from its anchors, pivot, size delta and anchored position,
 * and keeps those settings and the transform's local position in step in both directions. Setters
 * change the settings and pass through ApplyAnchoredPositionIn, which writes the local position; a
 * direct move comes back through OnLocalChanged, which rewrites the anchored position. While
 * m_holdAnchored is set, after a copy or a read from data, the second direction is off until
 * Reanchor runs, normally from Awake. The utility functions at the end convert screen points into
 * a rectangle's plane for hit tests.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>

#include "engine/assets/FieldReader.h"

namespace engine {

// The cached layout roles and the walk record keep their defaults here: they describe the
// original's own components and its last placement, not the copy's.
RectTransform::RectTransform(const RectTransform& o)
    : Transform(o),
      m_anchorMin(o.m_anchorMin),
      m_anchorMax(o.m_anchorMax),
      m_pivot(o.m_pivot),
      m_sizeDelta(o.m_sizeDelta),
      m_anchoredPosition(o.m_anchoredPosition),
      // The cloner then copies the plain local position, measured against the
      // original's parent: the anchored position holds until the copy wakes.
      m_holdAnchored(true) {
    MarkRectTransform();
    MarkLayoutDirty();
}

// Recurses through rect() up the chain of rectangle parents and stops at the first parent that is
// none, which counts as an empty rectangle. The cost grows with depth, hence the In variants that
// take a known parent rectangle.
Rect RectTransform::ParentRect() const {
    const Transform* p = parent();
    if (p && p->isRectTransform()) return static_cast<const RectTransform*>(p)->rect();
    return {};
}

Rect RectTransform::rect() const { return RectIn(ParentRect()); }

// With a parent 400 wide, anchors 0 to 1, size delta -20 and pivot 0.5, the width is 380 and x is
// -190.
Rect RectTransform::RectIn(const Rect& pr) const {
    Vector2 size{pr.width * (m_anchorMax.x - m_anchorMin.x) + m_sizeDelta.x,
                 pr.height * (m_anchorMax.y - m_anchorMin.y) + m_sizeDelta.y};
    return {-m_pivot.x * size.x, -m_pivot.y * size.y, size.x, size.y};
}

// The point in the parent's local space that the anchored position is measured from. For a parent
// rectangle with x -200 and width 400, anchors 0.25 to 0.75 and pivot 1 give a.x = 0.75, so x =
// 100.
Vector2 RectTransform::AnchorReferenceIn(const Rect& pr) const {
    Vector2 a{m_anchorMin.x + (m_anchorMax.x - m_anchorMin.x) * m_pivot.x,
              m_anchorMin.y + (m_anchorMax.y - m_anchorMin.y) * m_pivot.y};
    return {pr.x + pr.width * a.x, pr.y + pr.height * a.y};
}

Vector2 RectTransform::anchoredPosition() const { return m_anchoredPosition; }

void RectTransform::ApplyAnchoredPositionIn(const Rect& parentRect) {
    Vector2 ref = AnchorReferenceIn(parentRect);
    Vector3 lp = localPosition();
    Vector3 want{ref.x + m_anchoredPosition.x, ref.y + m_anchoredPosition.y, lp.z};
    // Bumped before the early return, because anchors or pivot may have changed the rectangle even
    // when the node need not move.
    ++m_rectVersion;
    if (want == lp) return;
    // Keeps OnLocalChanged from deriving the anchored position back from this write, where float
    // rounding could alter the value just applied.
    m_applying = true;
    SetLocalPosition(want);
    m_applying = false;
}

void RectTransform::OnLocalChanged() {
    if (m_applying) return;
    if (m_holdAnchored) {
        ++m_rectVersion;
        return;
    }
    // Someone moved the node directly (a tween of the local position): follow it.
    Vector2 ref = AnchorReference();
    Vector3 lp = localPosition();
    m_anchoredPosition = {lp.x - ref.x, lp.y - ref.y};
    ++m_rectVersion;
}

bool RectTransform::FollowsLocalPlacement() const {
    if (m_holdAnchored) return true;
    // As OnLocalChanged computes it, compared bit for bit.
    Vector2 ref = AnchorReference();
    Vector3 lp = localPosition();
    Vector2 follow{lp.x - ref.x, lp.y - ref.y};
    return std::bit_cast<uint64_t>(follow) == std::bit_cast<uint64_t>(m_anchoredPosition);
}

bool RectTransform::IsPlacedAs(Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 sizeDelta,
                               Vector2 anchoredPosition) const {
    // Comparing bits tells 0 from -0 and treats identical NaNs as equal, unlike a float
    // comparison.
    auto same = [](Vector2 a, Vector2 b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); };
    if (!same(m_anchorMin, anchorMin) || !same(m_anchorMax, anchorMax) || !same(m_pivot, pivot) ||
        !same(m_sizeDelta, sizeDelta) || !same(m_anchoredPosition, anchoredPosition))
        return false;
    // As ApplyAnchoredPositionIn decides whether to move the node.
    Vector2 ref = AnchorReference();
    Vector3 lp = localPosition();
    return Vector3{ref.x + m_anchoredPosition.x, ref.y + m_anchoredPosition.y, lp.z} == lp;
}

void RectTransform::OnParentChanged() { ApplyAnchoredPosition(); }

void RectTransform::Reanchor() { ReanchorIn(ParentRect()); }

void RectTransform::ReanchorIn(const Rect& parentRect) {
    // The hold ends here and nowhere else; from now on a direct move of the node changes its
    // anchored position.
    m_holdAnchored = false;
    ApplyAnchoredPositionIn(parentRect);
}

void RectTransform::Awake() { Reanchor(); }

void RectTransform::ReadFields(FieldReader& r) {
    r.Read("anchorMin", m_anchorMin);
    r.Read("anchorMax", m_anchorMax);
    r.Read("pivot", m_pivot);
    r.Read("sizeDelta", m_sizeDelta);
    r.Read("anchoredPosition", m_anchoredPosition);
    // A rectangle read from data is placed by its anchored position (0 when
    // not given), whatever plain local position the builder applies before
    // the node wakes; following that position would measure it against a
    // parent rectangle that may not be final yet.
    m_holdAnchored = true;
    ++m_rectVersion;
    MarkLayoutDirty();
}

void RectTransform::SetAnchorMin(Vector2 v) {
    MarkLayoutDirty();
    m_anchorMin = v;
    ApplyAnchoredPosition();
}
void RectTransform::SetAnchorMax(Vector2 v) {
    MarkLayoutDirty();
    m_anchorMax = v;
    ApplyAnchoredPosition();
}
void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    MarkLayoutDirty();
    m_anchorMin = min;
    m_anchorMax = max;
    ApplyAnchoredPosition();
}

void RectTransform::SetPivot(Vector2 v) {
    MarkLayoutDirty();
    // As in the toolkit at run time: the anchored position stays, so the rectangle moves.
    m_pivot = v;
    ApplyAnchoredPosition();
}

// The local position does not depend on the size delta, so nothing is applied; only the version
// moves.
void RectTransform::SetSizeDelta(Vector2 v) {
    if (!(v == m_sizeDelta)) MarkLayoutDirty();
    m_sizeDelta = v;
    ++m_rectVersion;
}

// Layout is not marked: this moves the node but leaves its local rectangle, which its children are
// anchored to, unchanged.
void RectTransform::SetAnchoredPosition(Vector2 v) {
    m_anchoredPosition = v;
    ApplyAnchoredPosition();
}

Vector2 RectTransform::offsetMin() const {
    return {m_anchoredPosition.x - m_sizeDelta.x * m_pivot.x, m_anchoredPosition.y - m_sizeDelta.y * m_pivot.y};
}
Vector2 RectTransform::offsetMax() const {
    return {m_anchoredPosition.x + m_sizeDelta.x * (1 - m_pivot.x),
            m_anchoredPosition.y + m_sizeDelta.y * (1 - m_pivot.y)};
}
// Moves the lower-left corner and keeps offsetMax in place. With pivot 0.5, size delta 100 and
// anchored position 0, offsetMin is -50; setting -30 gives off 20, size delta 80 and anchored
// position 10, so offsetMax is still 50.
void RectTransform::SetOffsetMin(Vector2 v) {
    MarkLayoutDirty();
    Vector2 off = v - offsetMin();
    m_sizeDelta = m_sizeDelta - off;
    m_anchoredPosition = m_anchoredPosition + Vector2{off.x * (1 - m_pivot.x), off.y * (1 - m_pivot.y)};
    ApplyAnchoredPosition();
}
// The mirror case: offsetMin stays, so the anchored position shifts by the pivot's share of the
// growth.
void RectTransform::SetOffsetMax(Vector2 v) {
    MarkLayoutDirty();
    Vector2 off = v - offsetMax();
    m_sizeDelta = m_sizeDelta + off;
    m_anchoredPosition = m_anchoredPosition + Vector2{off.x * m_pivot.x, off.y * m_pivot.y};
    ApplyAnchoredPosition();
}

// Solves the size formula for the size delta: size 150 in a parent 400 wide with anchors 0.25 to
// 0.75 gives 150 - 200 = -50.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    MarkLayoutDirty();
    Rect pr = ParentRect();
    if (axis == Axis::Horizontal) m_sizeDelta.x = size - pr.width * (m_anchorMax.x - m_anchorMin.x);
    else m_sizeDelta.y = size - pr.height * (m_anchorMax.y - m_anchorMin.y);
    ++m_rectVersion;
}

void RectTransform::GetWorldCorners(Vector3 (&c)[4]) const {
    Rect r = rect();
    c[0] = TransformPoint({r.x, r.y, 0});
    c[1] = TransformPoint({r.x, r.yMax(), 0});
    c[2] = TransformPoint({r.xMax(), r.yMax(), 0});
    c[3] = TransformPoint({r.xMax(), r.y, 0});
}

// For a rotated rectangle this is larger than the rectangle itself: a 100 by 100 square turned by
// 45 degrees gives about 141 by 141.
Rect RectTransform::worldRect() const {
    Vector3 c[4];
    GetWorldCorners(c);
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const auto& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool RectTransform::ContainsWorldPoint(Vector2 world) const {
    // The test runs in local space, so rotation and scale count. The 2D point borrows this node's
    // depth, and points on the edges are inside.
    Vector3 local = InverseTransformPoint({world.x, world.y, position().z});
    Rect r = rect();
    return local.x >= r.x && local.x <= r.xMax() && local.y >= r.y && local.y <= r.yMax();
}

}  // namespace engine

#include "engine/render/RenderSystem.h"

namespace engine {

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screen,
                                                              const Camera* camera, Vector3& world) {
    // On false the output is left unwritten, here and in the local variant, so callers must check
    // the result first.
    if (!rect) return false;
    if (!camera) {
        world = {screen.x, screen.y, rect->position().z};
        return true;
    }
    // Orthographic cameras look along +z: the ray meets the rectangle's plane at its depth.
    float depth = rect->position().z - camera->transform()->position().z;
    // The third component is the distance from the camera: a rectangle at z 0 seen from z -10
    // gives 10.
    world = camera->ScreenToWorldPoint({screen.x, screen.y, depth});
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screen,
                                                              const Camera* camera, Vector2& local) {
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screen, camera, world)) return false;
    local = rect->InverseTransformPoint(world).xy();
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screen, const Camera* camera) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screen, camera, local)) return false;
    Rect r = rect->rect();
    return local.x >= r.x && local.x <= r.xMax() && local.y >= r.y && local.y <= r.yMax();
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, Vector3 world) {
    return camera ? camera->WorldToScreenPoint(world).xy() : world.xy();
}

}  // namespace engine
