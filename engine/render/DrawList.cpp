/*
 * Stores draw calls as Items instead of drawing them, then replays them into another backend. Push
 * stamps each call with the sort key set at that moment, so SetSortKey has to come before the
 * draws it is for. Submit sorts pointers to the items and hands each command to the matching
 * method of the target. It leaves the list as it was, so Clear is needed before the next frame's
 * draws are gathered.
 */
#include "engine/render/DrawList.h"

#include <algorithm>

namespace engine {

void DrawList::FillCircle(Vector2 c, float r, Color color) { Push(Circle{c, r, 0, color, false}); }
void DrawList::StrokeCircle(Vector2 c, float r, float w, Color color) { Push(Circle{c, r, w, color, true}); }
void DrawList::FillRoundedRect(Rect rect, float radius, Color color) { Push(RoundRect{rect, radius, 0, color, false}); }
void DrawList::StrokeRoundedRect(Rect rect, float radius, float w, Color color) {
    Push(RoundRect{rect, radius, w, color, true});
}
void DrawList::DrawLine(Vector2 a, Vector2 b, float w, Color color) { Push(Line{a, b, w, color}); }
void DrawList::FillPolygon(std::span<const Vector2> pts, Color color) {
    // The points are copied, since the caller's span need not outlive this call while the list
    // does.
    Push(Polygon{{pts.begin(), pts.end()}, color});
}
void DrawList::DrawSprite(const SpriteDraw& s) { Push(s); }
void DrawList::DrawMesh(std::string_view address, std::span<const Vertex> v, std::span<const int> i) {
    Push(Mesh{std::string(address), {v.begin(), v.end()}, {i.begin(), i.end()}});
}
void DrawList::DrawText(std::string_view text, Rect box, const TextStyle& style) {
    Push(Text{std::string(text), box, style});
}
// A clip is sorted like a draw: it affects what follows it in sorted order, not in the order of
// the calls.
void DrawList::SetClip(std::optional<Rect> rect) { Push(Clip{rect}); }

void DrawList::Submit(RenderBackend& t) const {
    std::vector<const Item*> order;
    order.reserve(items_.size());
    for (const auto& i : items_) order.push_back(&i);
    // Stability keeps draws with equal keys in the order they were pushed. Keys (1,0), (0,5),
    // (0,2) replay as (0,2), (0,5), (1,0).
    std::stable_sort(order.begin(), order.end(), [](const Item* a, const Item* b) {
        if (a->key.layer != b->key.layer) return a->key.layer < b->key.layer;
        return a->key.order < b->key.order;
    });
    for (const Item* i : order) {
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, Circle>) {
                    if (c.stroke) t.StrokeCircle(c.c, c.r, c.width, c.color);
                    else t.FillCircle(c.c, c.r, c.color);
                } else if constexpr (std::is_same_v<T, RoundRect>) {
                    if (c.stroke) t.StrokeRoundedRect(c.rect, c.radius, c.width, c.color);
                    else t.FillRoundedRect(c.rect, c.radius, c.color);
                } else if constexpr (std::is_same_v<T, Line>) {
                    t.DrawLine(c.a, c.b, c.width, c.color);
                } else if constexpr (std::is_same_v<T, Polygon>) {
                    t.FillPolygon(c.points, c.color);
                } else if constexpr (std::is_same_v<T, SpriteDraw>) {
                    t.DrawSprite(c);
                } else if constexpr (std::is_same_v<T, Mesh>) {
                    t.DrawMesh(c.address, c.vertices, c.indices);
                } else if constexpr (std::is_same_v<T, Text>) {
                    t.DrawText(c.text, c.box, c.style);
                } else {
                    // Clip is the alternative left over; a type added to Command needs its own
                    // branch above.
                    t.SetClip(c.rect);
                }
            },
            i->cmd);
    }
}

}  // namespace engine
