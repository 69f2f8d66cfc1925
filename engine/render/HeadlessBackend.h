// The backend for headless runs and tests: draws nothing and records every
// call as one line of text with fixed-precision numbers, so a frame's record
// can be compared with a stored expected record (and diffed when it differs).
#pragma once

#include <string>
#include <vector>

#include "engine/render/RenderBackend.h"

namespace engine {

class HeadlessBackend final : public RenderBackend {
public:
    explicit HeadlessBackend(Vector2Int size = {1080, 1920}) : size_(size) {}

    void SetOutputSize(Vector2Int size) { size_ = size; }
    // Records of the calls since the last BeginFrame (or since construction).
    const std::vector<std::string>& Lines() const { return lines_; }
    // The record as text, one call per line, each line ending in '\n'.
    std::string Record() const;
    int FrameCount() const { return frames_; }
    void ClearRecord() { lines_.clear(); }

    Vector2Int OutputSize() const override { return size_; }
    void BeginFrame(Color clear) override;
    void EndFrame() override;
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
    Vector2Int size_;
    std::vector<std::string> lines_;
    int frames_ = 0;
};

// Number formatting used by records: two decimals, no negative zero.
std::string FormatNumber(float v);

}  // namespace engine
