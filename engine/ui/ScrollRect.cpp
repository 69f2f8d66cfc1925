/*
 * Scrolls a content rectangle inside a view rectangle: drags set its anchored position, and
 * LateUpdate moves it between drags by springing it back to an edge or letting its velocity run
 * down. These paths and the normalised-position setters measure the content in view-local units
 * through ContentBounds and move it through SetContentAnchoredPosition, which drops motion on
 * disabled axes and raises onValueChanged. CalculateOffset supplies the correction that returns
 * the content to the view's edges. OnDrag does nothing until OnBeginDrag has recorded its starting
 * points, and Awake turns the template paths into references.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>

#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIInternal.h"

namespace engine {

namespace {
struct Bounds2 {
    Vector2 min, max;
    Vector2 size() const { return max - min; }
};
}  // namespace

RectTransform* ScrollRect::View() const {
    // Falls back to this object's own rectangle; the result is null when that is a plain
    // transform.
    if (RectTransform* v = viewport.Get()) return v;
    return dynamic_cast<RectTransform*>(transform());
}

Rect ScrollRect::ViewRect() const {
    RectTransform* v = View();
    return v ? v->rect() : Rect{};
}

Rect ScrollRect::ContentBoundsInViewport() const {
    RectTransform* c = content.Get();
    RectTransform* v = View();
    if (!c || !v) return {};
    Vector3 corners[4];
    c->GetWorldCorners(corners);
    // The extreme start values are replaced by the first corner. All four corners are needed
    // because the content may be rotated relative to the view.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (auto& w : corners) {
        Vector3 l = v->InverseTransformPoint(w);
        x0 = std::min(x0, l.x);
        y0 = std::min(y0, l.y);
        x1 = std::max(x1, l.x);
        y1 = std::max(y1, l.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

static Bounds2 ContentBounds(const ScrollRect& s, RectTransform* content) {
    Rect cb = s.ContentBoundsInViewport();
    Rect vb = s.ViewRect();
    Bounds2 b{{cb.x, cb.y}, {cb.xMax(), cb.yMax()}};
    // Content smaller than the view behaves as if it filled the view around its pivot.
    Vector2 excess{vb.width - cb.width, vb.height - cb.height};
    Vector2 pivot = content ? content->pivot() : Vector2{0.5f, 0.5f};
    // A view from -150 to 150 with content from 50 to 150 and pivot y 1 has an excess of 200, all
    // added below. The bounds then equal the view, so short content rests at the top without being
    // pulled.
    if (excess.x > 0) {
        b.min.x -= excess.x * pivot.x;
        b.max.x += excess.x * (1 - pivot.x);
    }
    if (excess.y > 0) {
        b.min.y -= excess.y * pivot.y;
        b.max.y += excess.y * (1 - pivot.y);
    }
    return b;
}

// `delta` is a move not yet made, and the result is what must be added to it to close any gap at
// an edge. With the view at -150 to 150 and content at -150 to 450, a delta of 20 opens a gap on
// the left and returns -20. Disabled axes return 0.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    Bounds2 b = ContentBounds(*this, content.Get());
    Rect vb = ViewRect();
    if (horizontal) {
        b.min.x += delta.x;
        b.max.x += delta.x;
        float maxOffset = vb.xMax() - b.max.x, minOffset = vb.x - b.min.x;
        // ContentBounds is at least as large as the view, so gaps cannot open at both ends at once
        // and the order of these tests does not decide the result.
        if (minOffset < -0.001f) offset.x = minOffset;
        else if (maxOffset > 0.001f) offset.x = maxOffset;
    }
    if (vertical) {
        b.min.y += delta.y;
        b.max.y += delta.y;
        float maxOffset = vb.yMax() - b.max.y, minOffset = vb.y - b.min.y;
        if (maxOffset > 0.001f) offset.y = maxOffset;
        else if (minOffset < -0.001f) offset.y = minOffset;
    }
    return offset;
}

float ScrollRect::RubberDelta(float over, float viewSize) const {
    if (viewSize <= 0) return 0;
    // Resistance grows with distance and the result stays below the view size: 100 past the edge
    // of a 300 wide view becomes about 46. The sign of `over` is kept.
    return (1 - 1 / ((std::fabs(over) * 0.55f / viewSize) + 1)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}

void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
    RectTransform* c = content.Get();
    if (!c) return;
    Vector2 cur = c->anchoredPosition();
    if (!horizontal) p.x = cur.x;
    if (!vertical) p.y = cur.y;
    // Listeners hear only about real changes, and the value they get is measured after the move.
    if (p == cur) return;
    c->SetAnchoredPosition(p);
    onValueChanged.Invoke(normalizedPosition());
}

Vector2 ScrollRect::normalizedPosition() const {
    Bounds2 b = ContentBounds(*this, content.Get());
    Rect vb = ViewRect();
    auto axis = [](float viewMin, float viewSize, float cMin, float cSize) {
        // Content that fits has no range to divide by, so the result is either 0 or 1. Otherwise,
        // content 600 wide starting 100 before a 300 wide view gives 100 / 300, about 0.33.
        if (cSize <= viewSize + 0.001f) return viewMin > cMin + 0.001f ? 1.0f : 0.0f;
        return (viewMin - cMin) / (cSize - viewSize);
    };
    return {axis(vb.x, vb.width, b.min.x, b.size().x), axis(vb.y, vb.height, b.min.y, b.size().y)};
}

void ScrollRect::SetNormalizedPosition(Vector2 v) {
    // The axes move one after the other, so onValueChanged can be raised twice.
    SetHorizontalNormalizedPosition(v.x);
    SetVerticalNormalizedPosition(v.y);
}

void ScrollRect::SetHorizontalNormalizedPosition(float value) { SetAxisNormalizedPosition(false, value); }

void ScrollRect::SetVerticalNormalizedPosition(float value) { SetAxisNormalizedPosition(true, value); }

void ScrollRect::SetAxisNormalizedPosition(bool vert, float value) {
    RectTransform* c = content.Get();
    if (!c || std::isnan(value)) return;
    Bounds2 b = ContentBounds(*this, c);
    Rect vb = ViewRect();
    float contentMin = vert ? b.min.y : b.min.x;
    float contentSize = vert ? b.size().y : b.size().x;
    float viewMin = vert ? vb.y : vb.x;
    float viewSize = vert ? vb.height : vb.width;
    float hidden = contentSize - viewSize;
    // The value is not clamped. With the view starting at -150 and 300 units hidden, 1 puts the
    // content's start at -450, while values outside 0..1 go past the edges.
    float wantMin = viewMin - value * hidden;
    float shift = wantMin - contentMin;
    Vector2 p = c->anchoredPosition();
    if (std::fabs(shift) > 0.001f) {
        // Moves along this axis even when dragging along it is switched off.
        bool& enabled = vert ? vertical : horizontal;
        bool was = enabled;
        // SetContentAnchoredPosition would discard the move on a disabled axis. The flag is still
        // on while onValueChanged listeners run and gets its old value back afterwards.
        enabled = true;
        SetContentAnchoredPosition(vert ? Vector2{p.x, p.y + shift} : Vector2{p.x + shift, p.y});
        enabled = was;
    }
}

static Vector2 ScreenToLocal(RectTransform* rt, Vector2 screen) {
    Canvas* canvas = rt->gameObject()->GetComponentInParent<Canvas>();
    Vector3 world = canvas ? canvas->ScreenToWorldPoint(screen) : Vector3{screen.x, screen.y, 0};
    return rt->InverseTransformPoint(world).xy();
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { m_velocity = {}; }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (!isActiveAndEnabled() || !content.Get()) return;
    // Measured in the view's space, which stays put while the content moves; the content's own
    // space would shift with each drag step.
    m_pointerStartLocal = ScreenToLocal(View(), e.position);
    m_contentStartPosition = content.Get()->anchoredPosition();
    m_dragging = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!m_dragging || !isActiveAndEnabled() || !content.Get()) return;
    Vector2 local = ScreenToLocal(View(), e.position);
    Vector2 delta = local - m_pointerStartLocal;
    Vector2 position = m_contentStartPosition + delta;
    // The bounds are taken where the content is now, so the offset is asked for the step from
    // there, not for the whole drag distance.
    Vector2 offset = CalculateOffset(position - content.Get()->anchoredPosition());
    position += offset;
    if (movementType == MovementType::Elastic) {
        Rect vb = ViewRect();
        // Adding the offset has put the content at the edge; this lets it out again by the damped
        // amount. An offset of -100 in a 300 wide view leaves it about 46 past the edge.
        if (offset.x != 0) position.x -= RubberDelta(offset.x, vb.width);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, vb.height);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) { m_dragging = false; }

void ScrollRect::LateUpdate() {
    RectTransform* c = content.Get();
    if (!c) return;
    // Unscaled time keeps the scrolling independent of the game's time scale.
    float dt = Time::unscaledDeltaTime();
    if (dt <= 0) return;
    Vector2 offset = CalculateOffset({});
    if (!m_dragging && (offset != Vector2{} || m_velocity != Vector2{})) {
        Vector2 position = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            float& pos = axis == 0 ? position.x : position.y;
            float& vel = axis == 0 ? m_velocity.x : m_velocity.y;
            float off = axis == 0 ? offset.x : offset.y;
            if (movementType == MovementType::Elastic && off != 0) {
                // Spring back: most of the way in `elasticity` seconds.
                float k = 1.0f - std::exp(-dt * 3.0f / std::max(elasticity, 0.01f));
                pos += off * k;
                // The decay alone would never quite arrive, so the last half unit is covered at
                // once.
                if (std::fabs(off * (1 - k)) < 0.5f) pos += off * (1 - k);
                vel = 0;
            } else if (inertia) {
                // The rate is the share of speed left after one second, whatever the frame rate:
                // at 0.135, a speed of 1000 falls to 135.
                vel *= std::pow(decelerationRate, dt);
                if (std::fabs(vel) < 1) vel = 0;
                pos += vel * dt;
            } else {
                vel = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            // The glide may have run past an edge in this step, so the new position is corrected
            // before it is applied.
            offset = CalculateOffset(position - c->anchoredPosition());
            position += offset;
        }
        SetContentAnchoredPosition(position);
    }
    if (m_dragging && inertia) {
        Vector2 now = c->anchoredPosition();
        if (m_hasPrev) {
            Vector2 v = (now - m_prevPosition) / dt;
            // Blending evens out jerky pointer movement before release: a 0.02 second frame
            // contributes 20%, and frames of 0.1 seconds or longer replace the velocity entirely.
            m_velocity = Vector2::Lerp(m_velocity, v, std::min(1.0f, dt * 10));
        }
    }
    // Recorded outside drags too, so a new drag does not measure its speed from where the previous
    // one ended.
    m_prevPosition = c->anchoredPosition();
    m_hasPrev = true;
}

void ScrollRect::OnCloned(const Component& original) {
    ui::RemapOnClone(original, content, contentPath);
    ui::RemapOnClone(original, viewport, viewportPath);
}

void ScrollRect::Awake() {
    auto resolve = [&](const std::string& path, WeakRef<RectTransform>& out, const char* field) {
        // A reference that is already set wins over its path. An unresolved viewport falls back
        // through View(), while without content dragging and LateUpdate do nothing.
        if (path.empty() || out.Get()) return;
        GameObject* go = ui::FindBelow(gameObject(), path);
        auto* rt = go ? dynamic_cast<RectTransform*>(go->transform()) : nullptr;
        if (rt) out = rt;
        else Log::Error("ScrollRect on \"" + gameObject()->name() + "\": " + field + " \"" + path + "\" names no rectangle below it");
    };
    resolve(contentPath, content, "content");
    resolve(viewportPath, viewport, "viewport");
}

void ScrollRect::ReadFields(FieldReader& r) {
    // Only the paths are stored here; Awake looks up the objects they name.
    r.Read("content", contentPath);
    r.Read("viewport", viewportPath);
    r.Read("horizontal", horizontal);
    r.Read("vertical", vertical);
    r.ReadEnum("movementType", movementType,
               {{"Unrestricted", MovementType::Unrestricted}, {"Elastic", MovementType::Elastic},
                {"Clamped", MovementType::Clamped}});
    r.Read("elasticity", elasticity);
    r.Read("inertia", inertia);
    r.Read("decelerationRate", decelerationRate);
    r.Read("scrollSensitivity", scrollSensitivity);
}

}  // namespace engine
