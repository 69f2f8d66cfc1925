// UI graphics: components that draw into their rectangle and can be hit by
// the pointer. A graphic builds its mesh in OnPopulateMesh (derived images
// add vertex channels or mirror vertices there), in local rectangle space.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/Renderers.h"
#include "engine/ui/ImageMesh.h"
#include "engine/ui/VertexHelper.h"

namespace engine {

class Camera;
class Canvas;
class RectTransform;
class TextMeasurer;

// Everything a graphic needs to draw itself this frame.
struct UIDrawContext {
    RenderBackend* backend = nullptr;
    const Canvas* canvas = nullptr;
    float alpha = 1.0f;  // product of the canvas groups above
    int screenHeight = 0;
    // UI world point to backend pixel (top-left origin).
    Vector2 ToPixel(Vector3 world) const;
};

// Lets a graphic refuse a hit at some points (click-through holes, alpha tests).
class ICanvasRaycastFilter {
public:
    virtual ~ICanvasRaycastFilter() = default;
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) = 0;
};

class Graphic : public Component {
public:
    // Materials the UI knows by name; "UIGray" and "res/mat/SkGray" draw greyed.
    std::string material;
    bool raycastTarget = true;

    Color color() const { return m_color; }
    virtual void SetColor(Color c) { m_color = c; SetVerticesDirty(); }
    RectTransform* rectTransform() const;
    Canvas* canvas() const;
    // Drawing index of the last frame (-1: not drawn).
    int depth() const { return m_depth; }

    virtual void SetVerticesDirty() { m_dirty = true; }
    void SetAllDirty() { SetVerticesDirty(); }
    virtual void SetNativeSize() {}
    // The sprite address the mesh is textured with; empty for untextured.
    virtual std::string mainTexture() const { return {}; }

    // Hit test at a screen point: inside the rectangle, and every raycast
    // filter on this object and its ancestors (up to the canvas) lets it through.
    virtual bool Raycast(Vector2 screenPoint, const Camera* eventCamera);
    // Builds the mesh; the default is one quad over the rectangle in `color`.
    virtual void OnPopulateMesh(VertexHelper& vh);
    // Draws the graphic (the default draws the populated mesh).
    virtual void Draw(const UIDrawContext& ctx);
    // The mesh of the current state (rebuilt when dirty or when the rectangle changed).
    const VertexHelper& mesh();

    void ReadFields(FieldReader& reader) override;
    void SetDepth(int d) { m_depth = d; }
    // The colour multiplier of `material` (white for every known material:
    // the grey ones act through ApplyMaterial instead).
    Color MaterialTint() const;
    // Whether `material` draws greyed ("UIGray", "res/mat/SkGray").
    bool Greyed() const;
    // A drawn colour through the material: greyed materials take its
    // brightness and drop its hue, so a greyed button reads as unavailable.
    Color ApplyMaterial(Color c) const;
    // A multiplier set by controls (pressed, highlighted, disabled looks),
    // kept apart from the colour that game code and animations set.
    void SetTransitionTint(Color c) { m_transitionTint = c; }
    Color transitionTint() const { return m_transitionTint; }
    // Material and transition multipliers together.
    Color DrawTint() const { return MaterialTint() * m_transitionTint; }

protected:
    Color m_color = Color::white();
    Color m_transitionTint = Color::white();

private:
    VertexHelper m_mesh;
    bool m_dirty = true;
    uint32_t m_meshRectVersion = ~0u;
    Rect m_meshRect;
    int m_depth = -1;
};

class Image : public Graphic {
public:
    using Type = ImageType;

    std::string sprite;  // address; empty draws a plain quad in the colour
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool fillCenter = true;
    bool preserveAspect = false;
    float pixelsPerUnitMultiplier = 1.0f;
    float alphaHitTestMinimumThreshold = 0.0f;  // stored; hits are tested on the rectangle

    float fillAmount() const { return m_fillAmount; }
    void SetFillAmount(float v);  // clamped to [0, 1]; NaN leaves it unchanged
    void SetSprite(const std::string& address) { sprite = address; SetVerticesDirty(); }

    std::string mainTexture() const override { return sprite; }
    void SetNativeSize() override;
    void OnPopulateMesh(VertexHelper& vh) override;
    void ReadFields(FieldReader& reader) override;
    ImageMeshParams MeshParams() const;

private:
    float m_fillAmount = 1.0f;
};

// Text in the rectangle with rich colour tags. The face follows the text
// (Chinese text gets the CJK face) or the current language when set.
class Text : public Graphic {
public:
    enum class Overflow { Wrap, Overflow };

    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool supportRichText = true;
    Overflow horizontalOverflow = Overflow::Wrap;
    float lineSpacing = 1.0f;
    FontFace font = FontFace::Auto;
    bool bold = false;
    // A text that does not fit its rectangle (too wide, or wrapped into more
    // lines than it holds) is drawn smaller until it does, down to
    // kSmallestFit of its size; off, it runs over.
    bool shrinkToFit = true;
    static constexpr float kSmallestFit = 0.4f;

    const std::string& text() const { return m_text; }
    void SetText(std::string t) { m_text = std::move(t); SetVerticesDirty(); }

    // The language whose face Auto texts use ("" = decide by the text itself).
    static void SetCurrentLanguage(std::string language);
    static const std::string& currentLanguage();
    // Measurer for preferred sizes (default: the real fonts when an SDL backend
    // is attached, else the fixed approximation).
    static void SetMeasurer(TextMeasurer* measurer);
    FontFace ResolvedFace() const;
    float preferredWidth() const;
    float preferredHeight() const;
    // Width of `plain` (no tags) and the height of one line, at this text's
    // size, face and weight, in rectangle units (a text field places its caret by them).
    float MeasurePlainWidth(std::string_view plain) const;
    float lineHeight() const;
    // The font size (pixels) at which `text` fits `box` (pixels) in `style`,
    // as Draw uses it when shrinkToFit is on.
    static float FitFontSize(std::string_view text, Rect box, TextStyle style, TextMeasurer& measurer);

    void Draw(const UIDrawContext& ctx) override;
    void OnPopulateMesh(VertexHelper& vh) override { vh.Clear(); }
    void ReadFields(FieldReader& reader) override;

private:
    std::string m_text;
};

// A graphic that draws nothing but catches pointer hits over its rectangle.
class EmptyGraphic : public Graphic {
public:
    void OnPopulateMesh(VertexHelper& vh) override { vh.Clear(); }
    void Draw(const UIDrawContext&) override {}
};

// UI view of the skeletal animation stand-in (see SkeletonState).
class SkeletonGraphic : public Graphic {
public:
    SkeletonState state;
    void Update() override;
    void Draw(const UIDrawContext& ctx) override;
    std::string mainTexture() const override { return state.skeletonDataAddress; }
    void ReadFields(FieldReader& reader) override;
};

}  // namespace engine
