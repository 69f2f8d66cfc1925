// UI rectangle and geometry utilities: world rectangles of UI nodes,
// rectangle arithmetic, screen and canvas conversions, scroll offsets
// (Quarn::Engine::RectTransformUtil, RectUtil, ScrollRectUitl), 2D point
// tests (VectorUtil) and the game's UI helpers (UIUtil). Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class RectTransform;
class ScrollRect;
class Canvas;
class Camera;
class Image;
}  // namespace engine

// The foundation's copy of the configuration enumerations of unit properties
// and card colour groups (the foundation sits below the configuration, which
// defines them in namespace cfg); only the values the UI helpers map are named here.
enum class E_PropertyType : int32_t { HPMax = 2, HP = 3, Attack = 5, AttackRate = 8, CritRate = 15, CritDamageRate = 16, BaseHp = 29 };
enum class E_CardColorGroup : int32_t { Red = 0, Blue = 1, Green = 2, Purple = 3 };
std::string ToString(E_PropertyType type);

namespace Quarn::Engine {

class RectTransformUtil {
public:
    // From the world image of the local minimum corner to that of the maximum corner.
    static engine::Rect GetAABBWorldRect(const engine::RectTransform* self);
    // The two-corner form without rotation, else the bounds of all four corners.
    static engine::Rect GetWorldRect(const engine::RectTransform* self);
    // Minimum edges inside, maximum edges outside.
    static bool ContainWorldPoint(const engine::RectTransform* self, engine::Vector2 worldPoint);
    static void SetSizeX(engine::RectTransform* self, float x);
    static void SetSizeY(engine::RectTransform* self, float y);
};

class RectUtil {
public:
    static engine::Rect AddPoint(engine::Rect self, engine::Vector2 point);
    static void AddPoint(engine::Rect* self, engine::Vector2 point) { *self = AddPoint(*self, point); }
    static engine::Rect AddRect(engine::Rect self, const engine::Rect& other);
    static void AddRect(engine::Rect* self, const engine::Rect& other) { *self = AddRect(*self, other); }
    static engine::Rect MulRate(engine::Rect self, float rate);
    static void MulRate(engine::Rect* self, float rate) { *self = MulRate(*self, rate); }
    static engine::Vector2 LeftTop(const engine::Rect& self) { return {self.x, self.y + self.height}; }
    static engine::Vector2 RightBottom(const engine::Rect& self) { return {self.x + self.width, self.y}; }
    static engine::Rect CenterSizeRect(float x, float y, float w, float h) { return {x - w / 2, y - h / 2, w, h}; }
    static engine::Rect CenterSizeRect(engine::Vector2 center, engine::Vector2 size) {
        return CenterSizeRect(center.x, center.y, size.x, size.y);
    }
    // Projects the corners with `camera` (the main camera when absent); the
    // rectangle itself when there is no camera at all.
    static engine::Rect WorldToScreenRect(const engine::Rect& self, const engine::Camera* camera = nullptr);
    static engine::Rect ScreenToCanvasRect(const engine::Rect& self, const engine::Canvas* canvas);
};

class ScrollRectUitl {
public:
    // Content height minus viewport height, at least 0.
    static float GetMaxY(const engine::ScrollRect* scrollRect);
    // (offsetY - content height / 2) / GetMaxY; 0 when nothing can scroll.
    static float SetOffsetY(const engine::ScrollRect* scrollRect, float offsetY);
};

class VectorUtil {
public:
    static float Cross(engine::Vector2 a, engine::Vector2 b) { return a.x * b.y - a.y * b.x; }
    static int Dcmp(float x);
    static int SqrDcmp(float x);
    // Convex polygons of either winding; the boundary counts as inside.
    static bool PointInPolygon(engine::Vector2 point, const std::vector<engine::Vector2>& polygon);
    static bool PointInTriangle(engine::Vector2 point, engine::Vector2 tri1, engine::Vector2 tri2, engine::Vector2 tri3);
    // Even-odd rule with a boundary test.
    static bool InPolygon(engine::Vector2 point, const std::vector<engine::Vector2>& polygon);

private:
    static inline std::vector<engine::Vector2> temp = std::vector<engine::Vector2>(3);
};

}  // namespace Quarn::Engine

class UIUtil {
public:
    // The world position of the rectangle's centre.
    static engine::Vector3 Clear_Pivot_Offset(const engine::RectTransform* rec);
    // The normalised position that centres `target` in the scroll view (not applied).
    static engine::Vector2 CenterPoint(const engine::RectTransform* target, const engine::ScrollRect* theScroll,
                                       const engine::RectTransform* content);
    // A world point seen by the main camera, in the parent's local UI space; (0, 0) without one.
    static engine::Vector2 GetUIPositionBy3D(engine::Vector3 pos3d, const engine::RectTransform* ui2Dparrent);
    static void SetUIPositionBy3D(engine::Vector3 pos3d, engine::RectTransform* ui2D, const engine::RectTransform* ui2Dparrent);
    // Keeps the node's anchored position inside the page manager's canvas.
    static void ClampInScreen(engine::RectTransform* rect);
    static int GetPropertySpriteIdx(E_PropertyType propertyType);
    static std::string GetColorGroupBorder(E_CardColorGroup cardColorGroup);
    static std::string GetProperty_IconPath(E_PropertyType propType);
    // Greys an image with the material "UIGray", or restores the default.
    static void SetGrayColor(bool isGray, engine::Image* uiImg);

    // Hooks for the page manager's UI canvas and the asset module's material load;
    // nothing installs them in this game: the root canvas is found by search, no material loads.
    static void SetUICanvas(std::function<engine::Canvas*()> canvas);
    using MaterialLoad = std::function<void(const std::string& address, std::function<void(const std::string& material)> done)>;
    static void SetMaterialLoader(MaterialLoad load);
};
