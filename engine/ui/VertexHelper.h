// A UI graphic's mesh under construction, in the graphic's local rectangle
// space (y up). Vertices carry the channels custom image shaders read: four
// texture coordinates, a normal and a tangent; the renderer draws position,
// colour and the first texture coordinate (normalised, v up).
#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct UIVertex {
    Vector3 position;
    Color color = Color::white();
    Vector4 uv0, uv1, uv2, uv3;
    Vector3 normal{0, 0, -1};
    Vector4 tangent{1, 0, 0, -1};

    static UIVertex simpleVert() { return {}; }
};

class VertexHelper {
public:
    void Clear() { vertices_.clear(); indices_.clear(); }
    int currentVertCount() const { return static_cast<int>(vertices_.size()); }
    int currentIndexCount() const { return static_cast<int>(indices_.size()); }

    void AddVert(const UIVertex& v) { vertices_.push_back(v); }
    void AddVert(Vector3 position, Color color, Vector4 uv0) {
        UIVertex v;
        v.position = position;
        v.color = color;
        v.uv0 = uv0;
        vertices_.push_back(v);
    }
    void AddTriangle(int a, int b, int c) {
        indices_.push_back(a);
        indices_.push_back(b);
        indices_.push_back(c);
    }
    // Four corners bottom-left, top-left, top-right, bottom-right; triangles 0-1-2 and 2-3-0.
    void AddUIVertexQuad(const UIVertex (&quad)[4]) {
        int start = currentVertCount();
        for (const auto& v : quad) vertices_.push_back(v);
        AddTriangle(start, start + 1, start + 2);
        AddTriangle(start + 2, start + 3, start);
    }
    void PopulateUIVertex(UIVertex& v, int i) const { v = vertices_[i]; }
    void SetUIVertex(const UIVertex& v, int i) { vertices_[i] = v; }

    std::vector<UIVertex>& vertices() { return vertices_; }
    const std::vector<UIVertex>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }

private:
    std::vector<UIVertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace engine
