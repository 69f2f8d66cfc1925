// A frame's draw calls gathered with sort keys and replayed in order:
// sorting layer first, then order in layer, then submission order. World
// renderers with different layers can therefore be submitted in any order.
#pragma once

#include <memory>
#include <variant>
#include <vector>

#include "engine/render/RenderBackend.h"

namespace engine {

struct SortKey {
    int layer = 0;  // index from SortingLayers
    int order = 0;  // order in layer
    constexpr bool operator==(const SortKey&) const = default;
};

class DrawList final : public RenderBackend {
public:
    explicit DrawList(Vector2Int outputSize = {0, 0}) : size_(outputSize) {}

    // The key given to the draws that follow.
    void SetSortKey(SortKey key) { key_ = key; }
    SortKey sortKey() const { return key_; }
    size_t size() const { return items_.size(); }
    void Clear() { items_.clear(); }

    // Replays every gathered draw into `target`, sorted; the list stays filled.
    void Submit(RenderBackend& target) const;

    Vector2Int OutputSize() const override { return size_; }
    void BeginFrame(Color) override {}
    void EndFrame() override {}
    void FillCircle(Vector2 center, float radius, Color color) override;
    void StrokeCircle(Vector2 center, float radius, float width, Color color) override;
    void FillRoundedRect(Rect rect, float radius, Color color) override;
    void StrokeRoundedRect(Rect rect, float radius, float width, Color color) override;
    void DrawLine(Vector2 a, Vector2 b, float width, Color color) override;
    void FillPolygon(std::span<const Vector2> points, Color color) override;
    void DrawSprite(const SpriteDraw& sprite) override;
    void DrawMesh(std::string_view address, std::span<const Vertex> vertices, std::span<const int> indices) override;
    void DrawText(std::string_view text, Rect box, const TextStyle& style) override;
    void SetClip(std::optional<Rect> rect) override;

private:
    struct Circle { Vector2 c; float r; float width; Color color; bool stroke; };
    struct RoundRect { Rect rect; float radius; float width; Color color; bool stroke; };
    struct Line { Vector2 a, b; float width; Color color; };
    struct Polygon { std::vector<Vector2> points; Color color; };
    struct Mesh { std::string address; std::vector<Vertex> vertices; std::vector<int> indices; };
    struct Text { std::string text; Rect box; TextStyle style; };
    struct Clip { std::optional<Rect> rect; };
    using Command = std::variant<Circle, RoundRect, Line, Polygon, SpriteDraw, Mesh, Text, Clip>;
    struct Item { SortKey key; size_t seq; Command cmd; };

    void Push(Command c) { items_.push_back({key_, items_.size(), std::move(c)}); }

    Vector2Int size_;
    SortKey key_;
    std::vector<Item> items_;
};

}  // namespace engine
