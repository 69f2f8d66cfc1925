/*
 * Measures and converts rectangles between a node's local space, the world, the screen and the
 * canvas, and builds scroll, hit-test and placement helpers on top. World rectangles come from
 * transformed corners, which Bounds folds into one axis-aligned box. The placement helpers need a
 * canvas, taken from an installed hook or else from a search for a root canvas. Two function-local
 * slots hold the hooks, and the triangle test reuses one static buffer.
 */
#include "foundation/UIRectUtil.h"

#include <algorithm>
#include <cmath>

#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "foundation/CompositeFormat.h"
#include "foundation/LogSystem.h"

using engine::Rect;
using engine::Vector2;
using engine::Vector3;

std::string ToString(E_PropertyType type) {
    switch (type) {
        case E_PropertyType::HPMax: return "HPMax";
        case E_PropertyType::HP: return "HP";
        case E_PropertyType::Attack: return "Attack";
        case E_PropertyType::AttackRate: return "AttackRate";
        case E_PropertyType::CritRate: return "CritRate";
        case E_PropertyType::CritDamageRate: return "CritDamageRate";
        case E_PropertyType::BaseHp: return "BaseHp";
    }
    // A value without a name prints as its number, so 4 gives "4".
    return std::to_string(static_cast<int32_t>(type));
}

namespace Quarn::Engine {
namespace {
// Starts from the first point, so n must be at least 1.
Rect Bounds(const Vector3* pts, int n) {
    float minX = pts[0].x, minY = pts[0].y, maxX = pts[0].x, maxY = pts[0].y;
    for (int i = 1; i < n; ++i) {
        minX = std::min(minX, pts[i].x);
        minY = std::min(minY, pts[i].y);
        maxX = std::max(maxX, pts[i].x);
        maxY = std::max(maxY, pts[i].y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}
}  // namespace

Rect RectTransformUtil::GetAABBWorldRect(const engine::RectTransform* self) {
    Rect r = self->rect();
    Vector3 a = self->TransformPoint({r.xMin(), r.yMin(), 0});
    Vector3 b = self->TransformPoint({r.xMax(), r.yMax(), 0});
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

Rect RectTransformUtil::GetWorldRect(const engine::RectTransform* self) {
    engine::Quaternion q = self->rotation();
    // The product with the identity quaternion reduces to q.w, the cosine of half the angle. The
    // threshold below thus treats a turn of up to about 0.16 degrees as none, and two corners are
    // enough.
    float dot = q.x * 0 + q.y * 0 + q.z * 0 + q.w * 1;
    if (dot > 0.999999f) return GetAABBWorldRect(self);
    Rect r = self->rect();
    Vector3 pts[4] = {self->TransformPoint({r.xMin(), r.yMin(), 0}), self->TransformPoint({r.xMin(), r.yMax(), 0}),
                      self->TransformPoint({r.xMax(), r.yMax(), 0}), self->TransformPoint({r.xMax(), r.yMin(), 0})};
    return Bounds(pts, 4);
}

bool RectTransformUtil::ContainWorldPoint(const engine::RectTransform* self, Vector2 p) {
    Rect r = GetWorldRect(self);
    // With half-open edges, a point on the border shared by two adjacent rectangles belongs to one
    // of them only.
    return p.x >= r.xMin() && p.x < r.xMax() && p.y >= r.yMin() && p.y < r.yMax();
}

void RectTransformUtil::SetSizeX(engine::RectTransform* self, float x) { self->SetSizeDelta({x, self->sizeDelta().y}); }
void RectTransformUtil::SetSizeY(engine::RectTransform* self, float y) { self->SetSizeDelta({self->sizeDelta().x, y}); }

// An all-zero rectangle counts as a point at the origin, so to gather a set of points start from
// the first one, not from an empty rectangle.
Rect RectUtil::AddPoint(Rect self, Vector2 p) {
    float minX = std::min(self.xMin(), p.x), minY = std::min(self.yMin(), p.y);
    float maxX = std::max(self.xMax(), p.x), maxY = std::max(self.yMax(), p.y);
    return {minX, minY, maxX - minX, maxY - minY};
}

Rect RectUtil::AddRect(Rect self, const Rect& o) {
    float minX = std::min(self.xMin(), o.xMin()), minY = std::min(self.yMin(), o.yMin());
    float maxX = std::max(self.xMax(), o.xMax()), maxY = std::max(self.yMax(), o.yMax());
    return {minX, minY, maxX - minX, maxY - minY};
}

// Scales the position as well as the size, about the origin and not the centre: {2, 4, 10, 20} at
// 0.5 becomes {1, 2, 5, 10}.
Rect RectUtil::MulRate(Rect self, float rate) { return {self.x * rate, self.y * rate, self.width * rate, self.height * rate}; }

Rect RectUtil::WorldToScreenRect(const Rect& self, const engine::Camera* camera) {
    if (!camera) camera = engine::Camera::main();
    if (!camera) return self;
    // The corners are taken on the plane z = 0. All four are projected because a turned or
    // perspective camera can put the extremes at any of them.
    Vector3 pts[4] = {camera->WorldToScreenPoint({self.xMin(), self.yMin(), 0}),
                      camera->WorldToScreenPoint({self.xMin(), self.yMax(), 0}),
                      camera->WorldToScreenPoint({self.xMax(), self.yMax(), 0}),
                      camera->WorldToScreenPoint({self.xMax(), self.yMin(), 0})};
    return Bounds(pts, 4);
}

Rect RectUtil::ScreenToCanvasRect(const Rect& self, const engine::Canvas* canvas) {
    // A width of 200 pixels at scale factor 2 is 100 canvas units. The canvas must not be null and
    // its factor must not be zero.
    float s = canvas->scaleFactor();
    return {self.x / s, self.y / s, self.width / s, self.height / s};
}

namespace {
// Without an explicit viewport the scroll node's own rectangle serves as the view; null when that
// node has no object or is not a RectTransform.
const engine::RectTransform* ViewOf(const engine::ScrollRect* s) {
    if (auto* v = s->viewport.Get()) return v;
    return s->gameObject() ? dynamic_cast<const engine::RectTransform*>(s->transform()) : nullptr;
}
}  // namespace

float ScrollRectUitl::GetMaxY(const engine::ScrollRect* scrollRect) {
    const engine::RectTransform* content = scrollRect->content.Get();
    const engine::RectTransform* view = ViewOf(scrollRect);
    if (!content || !view) return 0.0f;
    return std::max(content->rect().height - view->rect().height, 0.0f);
}

float ScrollRectUitl::SetOffsetY(const engine::ScrollRect* scrollRect, float offsetY) {
    float maxY = GetMaxY(scrollRect);
    // A positive maximum also proves that content exists, since GetMaxY gives 0 without it, so the
    // dereference below needs no check.
    if (maxY <= 0.0f) return 0.0f;
    const engine::RectTransform* content = scrollRect->content.Get();
    // With content 1000 and view 400 high, offset 800 gives (800 - 500) / 600 = 0.5. The result is
    // returned unclamped and nothing is scrolled.
    return (offsetY - content->rect().height / 2) / maxY;
}

int VectorUtil::Dcmp(float x) {
    if (std::fabs(x) <= 1e-5f) return 0;
    return x < 0 ? -1 : 1;
}

int VectorUtil::SqrDcmp(float x) {
    // The tolerance is squared because callers pass products of two lengths, such as cross and dot
    // products.
    const float eps = 1e-5f * 1e-5f;
    if (std::fabs(x) <= eps) return 0;
    return x < 0 ? -1 : 1;
}

bool VectorUtil::PointInPolygon(Vector2 point, const std::vector<Vector2>& polygon) {
    const size_t n = polygon.size();
    if (n <= 1) return true;
    int expected = 0;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vector2& pi = polygon[i];
        const Vector2& pj = polygon[j];
        // The cross product tells on which side of the edge the point lies. For the square (0,0),
        // (2,0), (2,2), (0,2), point (3,1) gives +, +, then - at the third edge and is rejected;
        // (1,1) gives the same sign throughout.
        int s = SqrDcmp((pi.x - pj.x) * (point.y - pj.y) - (point.x - pj.x) * (pi.y - pj.y));
        if (s == 0) continue;
        if (expected == 0) {
            expected = s;
        } else if (s != expected) {
            return false;
        }
    }
    return true;
}

bool VectorUtil::PointInTriangle(Vector2 point, Vector2 tri1, Vector2 tri2, Vector2 tri3) {
    // Reuses the shared three-element buffer to avoid an allocation per call, which is why this
    // must stay on one thread.
    temp[0] = tri1;
    temp[1] = tri2;
    temp[2] = tri3;
    return PointInPolygon(point, temp);
}

bool VectorUtil::InPolygon(Vector2 point, const std::vector<Vector2>& polygon) {
    const size_t n = polygon.size();
    if (n < 2) return false;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vector2& pi = polygon[i];
        const Vector2& pj = polygon[j];
        Vector2 a = pi - point, b = pj - point;
        // On the edge's line (cross product zero) with the two ends in opposite directions
        // (negative dot product), the point lies between them.
        if (SqrDcmp(Cross(a, b)) == 0 && SqrDcmp(Vector2::Dot(a, b)) == -1) return true;
        bool iAbove = Dcmp(pi.y - point.y) == 1;
        bool jAbove = Dcmp(pj.y - point.y) == 1;
        // Ends on different sides of the point's height guarantee different y values, so the
        // division below cannot be by zero.
        if (iAbove != jAbove) {
            // Where the edge crosses the point's height. From (4,4) to (2,0) at height 2, x = 4 +
            // (-2) * 2 / 4 = 3; a point at x = 1 is left of it, so the crossing toggles `inside`.
            float x = pi.x + (point.y - pi.y) * (pi.x - pj.x) / (pi.y - pj.y);
            if (Dcmp(point.x - x) == -1) inside = !inside;
        }
    }
    return inside;
}

}  // namespace Quarn::Engine

namespace {
std::function<engine::Canvas*()>& CanvasSlot() {
    static std::function<engine::Canvas*()> slot;
    return slot;
}
UIUtil::MaterialLoad& MaterialSlot() {
    static UIUtil::MaterialLoad slot;
    return slot;
}
engine::Canvas* UICanvas() {
    // An installed hook is final: if it returns null, no search follows.
    if (CanvasSlot()) return CanvasSlot()();
    for (engine::Canvas* c : engine::Canvas::allCanvases())
        if (c->isRootCanvas()) return c;
    return nullptr;
}
}  // namespace

void UIUtil::SetUICanvas(std::function<engine::Canvas*()> canvas) { CanvasSlot() = std::move(canvas); }
void UIUtil::SetMaterialLoader(MaterialLoad load) { MaterialSlot() = std::move(load); }

Vector3 UIUtil::Clear_Pivot_Offset(const engine::RectTransform* rec) {
    Rect r = rec->rect();
    Vector2 pivot = rec->pivot();
    // localPosition is where the pivot sits, so this moves from the pivot to the centre: pivot (0,
    // 0) on a 100 by 40 rectangle adds (50, 20), and a centred pivot adds nothing.
    Vector3 local = rec->localPosition() + Vector3{(0.5f - pivot.x) * r.width, (0.5f - pivot.y) * r.height, 0};
    const engine::Transform* parent = rec->parent();
    return parent ? parent->TransformPoint(local) : local;
}

Vector2 UIUtil::CenterPoint(const engine::RectTransform* target, const engine::ScrollRect* theScroll,
                            const engine::RectTransform* content) {
    const engine::RectTransform* view = theScroll->viewport.Get();
    if (!view) view = dynamic_cast<const engine::RectTransform*>(theScroll->transform());
    const engine::Transform* space = theScroll->transform();
    // Both centres are brought into the scroll node's space so that their difference can be
    // compared with the content and view sizes.
    Vector3 t = space->InverseTransformPoint(Clear_Pivot_Offset(target));
    Vector3 v = space->InverseTransformPoint(Clear_Pivot_Offset(view));
    Vector2 n = theScroll->normalizedPosition();
    float dw = content->rect().width - view->rect().width;
    float dh = content->rect().height - view->rect().height;
    // The distance to the target becomes a share of the scrollable width. With content 1000, view
    // 400, position 0.25 and the target 150 right of the view's centre, x = 0.25 + 150 / 600 =
    // 0.5. An axis with no size difference keeps its position.
    float x = dw != 0.0f ? n.x - (v.x - t.x) / dw : n.x;
    float y = dh != 0.0f ? n.y - (v.y - t.y) / dh : n.y;
    return {std::clamp(x, 0.0f, 1.0f), std::clamp(y, 0.0f, 1.0f)};
}

Vector2 UIUtil::GetUIPositionBy3D(Vector3 pos3d, const engine::RectTransform* ui2Dparrent) {
    if (!ui2Dparrent) return {0, 0};
    engine::Camera* cam = engine::Camera::main();
    engine::Canvas* canvas = UICanvas();
    if (!cam || !canvas) return {0, 0};
    Vector3 screen = cam->WorldToScreenPoint(pos3d);
    // Through the canvas (its camera, or none for a screen overlay) into the parent's space.
    Vector3 world = canvas->ScreenToWorldPoint({screen.x, screen.y});
    Vector3 local = ui2Dparrent->InverseTransformPoint(world);
    // Keeps infinite or NaN coordinates from reaching the node through SetUIPositionBy3D. Callers
    // cannot tell this (0, 0) from a real result.
    if (!std::isfinite(local.x) || !std::isfinite(local.y)) return {0, 0};
    return {local.x, local.y};
}

void UIUtil::SetUIPositionBy3D(Vector3 pos3d, engine::RectTransform* ui2D, const engine::RectTransform* ui2Dparrent) {
    if (!ui2D) return;
    // A missing parent, camera or canvas still moves the node, to (0, 0).
    ui2D->SetAnchoredPosition(GetUIPositionBy3D(pos3d, ui2Dparrent));
}

void UIUtil::ClampInScreen(engine::RectTransform* rect) {
    engine::Canvas* canvas = UICanvas();
    if (!rect || !canvas || !canvas->rectTransform()) return;
    Rect c = canvas->rectTransform()->rect();
    Rect r = rect->rect();
    // Half the free width: canvas 1920 and node 200 allow -860 to 860. The range is symmetric
    // about zero, so it suits a node anchored and pivoted at the canvas centre.
    float hx = c.width / 2 - r.width / 2;
    float hy = c.height / 2 - r.height / 2;
    Vector2 p = rect->anchoredPosition();
    // std::clamp needs low <= high. For a node wider than the canvas hx is negative, and the max
    // lifts the upper limit to -hx, so both limits are equal.
    p.x = std::clamp(p.x, -hx, std::max(hx, -hx));
    p.y = std::clamp(p.y, -hy, std::max(hy, -hy));
    rect->SetAnchoredPosition(p);
}

int UIUtil::GetPropertySpriteIdx(E_PropertyType propertyType) {
    switch (propertyType) {
        case E_PropertyType::HPMax: return 1;
        case E_PropertyType::Attack: return 0;
        case E_PropertyType::AttackRate: return 2;
        case E_PropertyType::CritRate: return 3;
        // HP, CritDamageRate and BaseHp land here too. The returned 0 is also Attack's index, so
        // the log entry is the only sign of an unmapped type.
        default:
            LogUtil::Error(Quarn::FormatComposite("GetPropertySpriteIdx 未处理的类型:{0}", {ToString(propertyType)}));
            return 0;
    }
}

std::string UIUtil::GetColorGroupBorder(E_CardColorGroup g) {
    switch (g) {
        case E_CardColorGroup::Red: return "CardIcons/yellow.png";
        case E_CardColorGroup::Blue: return "CardIcons/Blue.png";
        case E_CardColorGroup::Green: return "CardIcons/green.png";
        case E_CardColorGroup::Purple: return "CardIcons/white.png";
    }
    // Reached only by a value outside the four groups.
    return "";
}

std::string UIUtil::GetProperty_IconPath(E_PropertyType t) {
    switch (t) {
        case E_PropertyType::HPMax: return "MaxHp";
        case E_PropertyType::Attack: return "ATK";
        case E_PropertyType::AttackRate: return "AttackInterval";
        case E_PropertyType::CritRate: return "CritRate";
        case E_PropertyType::CritDamageRate: return "CritDamageRate";
        case E_PropertyType::BaseHp: return "BaseHp";
        // An unmapped type, HP included, yields this message text and no log entry, so testing the
        // result for empty does not detect it.
        default: return "GetProperty_IconPath 未定义图标资源";
    }
}

void UIUtil::SetGrayColor(bool isGray, engine::Image* uiImg) {
    if (!uiImg) return;
    if (!isGray) {
        uiImg->material.clear();
        return;
    }
    // The loader may call back later, when the image is already destroyed; the weak reference
    // turns that call into a no-op.
    engine::WeakRef<engine::Image> img = uiImg;
    auto apply = [img](const std::string& material) {
        if (engine::Image* i = img.Get()) i->material = material;
    };
    if (MaterialSlot()) {
        MaterialSlot()("UIGray", apply);
    } else {
        apply("UIGray");  // the UI knows its grey material by name
    }
}
