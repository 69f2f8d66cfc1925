// Canvases: roots of UI trees. A root canvas sizes its rectangle to the
// screen divided by its scale factor (from a CanvasScaler when present), so
// children anchor to the screen. Overlay canvases place UI world space on the
// screen (one world unit = one screen pixel, origin bottom-left); camera
// canvases stand in front of a camera and are seen through it.
//
// UISystem runs the canvases each frame: rectangle anchoring, layout groups,
// then drawing graphics in hierarchy order (root canvases by sorting order).
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/RenderBackend.h"

namespace engine {

class Camera;
class Graphic;
class RectTransform;

class Canvas : public Component {
public:
    enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

    Canvas() { SetShapesCanvasRoots(); }
    Canvas(const Canvas&) = default;

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    bool overrideSorting = false;  // a nested canvas sorting on its own
    WeakRef<Camera> worldCamera;   // camera canvases
    float planeDistance = 100.0f;

    bool isRootCanvas() const;
    Canvas* rootCanvas();
    RectTransform* rectTransform() const;
    // Canvas units to screen pixels.
    float scaleFactor() const;
    // The camera that sees this canvas; null for overlay canvases.
    Camera* eventCamera() const;

    // UI world space to screen pixels (origin bottom-left) and back (on the canvas plane).
    Vector2 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector2 screen) const;
    // Pixels per UI world unit on screen.
    float worldToPixelScale() const;

    // Updates every canvas now: sizes, anchoring and layout (also done each frame).
    static void ForceUpdateCanvases();
    static const std::vector<Canvas*>& allCanvases();

    void OnEnable() override;
    void OnDisable() override;
    void ReadFields(FieldReader& reader) override;

    // UISystem: places the root rectangle for the current screen.
    void UpdateRoot();

private:
    // The root as last found, while the canvas-root stamp stands (a copy finds its own).
    struct RootCache {
        uint64_t stamp = 0;
        Canvas* root = nullptr;
        RootCache() = default;
        RootCache(const RootCache&) {}
        RootCache& operator=(const RootCache&) {
            stamp = 0;
            root = nullptr;
            return *this;
        }
    };
    mutable RootCache m_rootCache;
};

// Scales a root canvas with the screen: constant pixel size, or scale with
// screen size against a reference resolution matching width, height or a mix.
class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;  // constant pixel size
    Vector2 referenceResolution{800, 600};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.0f;  // 0 width, 1 height
    float referencePixelsPerUnit = 100.0f;

    // The scale factor for a screen of this size.
    float ComputeScaleFactor(Vector2 screen) const;
    void ReadFields(FieldReader& reader) override;
};

// Multiplies the alpha of every graphic below it; can switch off raycasts and interaction.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
    void ReadFields(FieldReader& reader) override;
};

// Clips the graphics below it to its rectangle (scroll views); points outside
// it do not reach them either.
class RectMask2D : public Component {
public:
    Rect ScreenRect() const;  // screen pixels, origin bottom-left
};

// The UI's per-frame work and drawing, installed into the frame loop and the
// render system's overlay passes.
class UISystem {
public:
    static void Install();
    static bool installed();
    // Anchoring and layout of every canvas tree.
    static void UpdateCanvases();
    // Draws every canvas into `backend`.
    static void Draw(RenderBackend& backend);
    // Graphics in drawing order (last drawn = topmost), as of now.
    static std::vector<Graphic*> GraphicsInDrawOrder();
    static void ResetForTests();
};

}  // namespace engine
