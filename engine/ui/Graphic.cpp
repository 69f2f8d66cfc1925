/*
 * Draws UI components into their rectangles and tests pointer hits against them. Graphic::Draw
 * takes the cached mesh from mesh(), which calls the virtual OnPopulateMesh when the mesh is dirty
 * or the rectangle has changed, and turns its vertices into tinted pixels for the backend; Image
 * changes only how that mesh is built. Text and SkeletonGraphic leave the mesh aside and hand the
 * backend a pixel box with a style or a sprite. The text measurer and the current language are
 * shared by the whole program, so setting one affects texts everywhere.
 */
#include "engine/ui/Graphic.h"

#include <cmath>

#include "engine/assets/FieldReader.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RichText.h"
#include "engine/render/SdlBackend.h"
#include "engine/render/SpriteCatalog.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
// Not owned: whoever sets a measurer keeps it alive until another one, or null, is set.
TextMeasurer* g_measurer = nullptr;
// Built on first use, so static initialisers elsewhere can reach it whatever their order.
std::string& Language() {
    static std::string lang;
    return lang;
}
ApproxTextMeasurer& Approx() {
    static ApproxTextMeasurer m;
    return m;
}
// The set measurer, else the real fonts of an attached SDL backend, else the approximation.
TextMeasurer& Measurer() {
    // Chosen anew at each call, so attaching an SDL backend changes the measurements from then on.
    if (g_measurer) return *g_measurer;
    if (SdlBackend* sdl = RenderSystem::Instance().sdlBackend()) return sdl->Measurer();
    return Approx();
}
}  // namespace

// Without a canvas the world x and y are taken as the screen point. Screen y grows upwards and
// pixel y downwards, hence the flip: on a screen 720 high, y 700 becomes pixel row 20.
Vector2 UIDrawContext::ToPixel(Vector3 world) const {
    Vector2 s = canvas ? canvas->WorldToScreenPoint(world) : world.xy();
    return {s.x, static_cast<float>(screenHeight) - s.y};
}

// ---- Graphic ----

RectTransform* Graphic::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }
// Searched for at each call, so the result follows a change of parent; null outside a canvas.
Canvas* Graphic::canvas() const { return gameObject()->GetComponentInParent<Canvas>(); }

Color Graphic::MaterialTint() const { return Color::white(); }

bool Graphic::Greyed() const { return material == "UIGray" || material == SkeletonState::kGreyMaterial; }

// Weighs the channels into one brightness and darkens it by a fifth: white becomes 0.8 grey, pure
// red about 0.24. Alpha passes through, so fading works the same on greyed graphics.
Color Graphic::ApplyMaterial(Color c) const {
    if (!Greyed()) return c;
    const float l = (0.299f * c.r + 0.587f * c.g + 0.114f * c.b) * 0.8f;
    return {l, l, l, c.a};
}

// Tests the rectangle first, so filters are asked only about points inside it. Without a canvas
// the screen point serves as the world point. `eventCamera` takes no part in the rectangle test
// and is just passed on to the filters.
bool Graphic::Raycast(Vector2 screenPoint, const Camera* eventCamera) {
    RectTransform* rt = rectTransform();
    if (!rt) return false;
    Canvas* c = canvas();
    Vector3 world = c ? c->ScreenToWorldPoint(screenPoint) : Vector3{screenPoint.x, screenPoint.y, 0};
    if (!rt->ContainsWorldPoint(world.xy())) return false;
    // Raycast filters on this object and its parents, up to the canvas. A
    // filter is asked even while disabled: it decides what that means.
    for (Transform* t = transform(); t; t = t->parent()) {
        GameObject* go = t->gameObject();
        for (Component* comp : go->components()) {
            if (comp->IsDestroyed()) continue;
            if (auto* f = dynamic_cast<ICanvasRaycastFilter*>(comp))
                if (!f->IsRaycastLocationValid(screenPoint, eventCamera)) return false;
        }
        // Checked after the object's own components, so filters on the canvas object itself still
        // count. A nested canvas that does not override sorting does not end the walk, and filters
        // above it are asked too.
        if (Canvas* cv = go->GetComponent<Canvas>(); cv && (cv->isRootCanvas() || cv->overrideSorting)) break;
    }
    return true;
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    RectTransform* rt = rectTransform();
    if (!rt) return;
    ImageMeshParams p;
    p.color = m_color;
    GenerateImageMesh(vh, rt->rect(), nullptr, p);
}

// The returned reference is to the cached mesh, which a later call may rebuild in place. Setting a
// public field such as Image::type does not mark the mesh dirty; the caller has to follow it with
// SetVerticesDirty.
const VertexHelper& Graphic::mesh() {
    RectTransform* rt = rectTransform();
    Rect r = rt ? rt->rect() : Rect{};
    if (m_dirty || !(r == m_meshRect)) {
        m_mesh.Clear();
        OnPopulateMesh(m_mesh);
        m_meshRect = r;
        // Cleared after the build, so a SetVerticesDirty made from inside OnPopulateMesh has no
        // effect.
        m_dirty = false;
    }
    return m_mesh;
}

void Graphic::Draw(const UIDrawContext& ctx) {
    const VertexHelper& vh = mesh();
    if (vh.indices().empty() || !ctx.backend) return;
    // Scratch buffer shared by the graphics drawn on this thread; it keeps its capacity between
    // calls, which saves an allocation per draw.
    thread_local std::vector<Vertex> verts;
    verts.clear();
    verts.reserve(vh.vertices().size());
    // Tint, group alpha and material are applied here and not stored in the mesh, so a fade or a
    // pressed look needs no rebuild. The material comes last, on the finished colour, so that a
    // coloured tint is greyed as well.
    Color tint = DrawTint();
    tint.a *= ctx.alpha;
    for (const UIVertex& v : vh.vertices()) {
        Vector3 world = transform()->TransformPoint(v.position);
        // Texture coordinates run v-up in meshes and v-down in backends.
        verts.push_back({ctx.ToPixel(world), ApplyMaterial(v.color * tint), {v.uv0.x, 1.0f - v.uv0.y}});
    }
    ctx.backend->DrawMesh(mainTexture(), verts, vh.indices());
}

void Graphic::ReadFields(FieldReader& r) {
    r.Read("color", m_color);
    r.Read("raycastTarget", raycastTarget);
    r.Read("material", material);
    SetVerticesDirty();
}

// ---- Image ----

void Image::SetFillAmount(float v) {
    // Clamping would let NaN through, since comparisons with it are false.
    if (std::isnan(v)) return;
    m_fillAmount = std::clamp(v, 0.0f, 1.0f);
    SetVerticesDirty();
}

// The one place where the image's fields reach the mesh generator: a new field that shapes the
// mesh has to be copied here too.
ImageMeshParams Image::MeshParams() const {
    ImageMeshParams p;
    p.type = type;
    p.fillMethod = fillMethod;
    p.fillOrigin = fillOrigin;
    p.fillAmount = m_fillAmount;
    p.fillClockwise = fillClockwise;
    p.fillCenter = fillCenter;
    p.preserveAspect = preserveAspect;
    p.color = m_color;
    p.pixelsPerUnitMultiplier = pixelsPerUnitMultiplier;
    return p;
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    RectTransform* rt = rectTransform();
    if (!rt) return;
    // A null info makes the generator draw a plain or filled quad in the image's colour.
    const SpriteInfo* info = sprite.empty() ? nullptr : &SpriteCatalog::Instance().Info(sprite);
    GenerateImageMesh(vh, rt->rect(), info, MeshParams());
}

// Sizes the rectangle to the sprite at a reference of 100 pixels per unit: a sprite 200 pixels
// wide at 200 pixels per unit gives a width of 100. The anchors are joined first because the size
// is written as a size delta. pixelsPerUnitMultiplier plays no part.
void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt || sprite.empty()) return;
    const SpriteInfo& info = SpriteCatalog::Instance().Info(sprite);
    float unit = info.pixelsPerUnit / 100.0f;
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({info.width / unit, info.height / unit});
    SetVerticesDirty();
}

void Image::ReadFields(FieldReader& r) {
    Graphic::ReadFields(r);
    r.Read("sprite", sprite);
    r.ReadEnum("imageType", type,
               {{"Simple", Type::Simple}, {"Sliced", Type::Sliced}, {"Tiled", Type::Tiled}, {"Filled", Type::Filled}});
    r.ReadEnum("fillMethod", fillMethod,
               {{"Horizontal", FillMethod::Horizontal}, {"Vertical", FillMethod::Vertical},
                {"Radial90", FillMethod::Radial90}, {"Radial180", FillMethod::Radial180},
                {"Radial360", FillMethod::Radial360}});
    r.Read("fillOrigin", fillOrigin);
    // Read into a local so that the value passes through SetFillAmount and its clamp.
    float fill = m_fillAmount;
    if (r.Read("fillAmount", fill)) SetFillAmount(fill);
    r.Read("fillClockwise", fillClockwise);
    r.Read("fillCenter", fillCenter);
    r.Read("preserveAspect", preserveAspect);
    r.Read("pixelsPerUnitMultiplier", pixelsPerUnitMultiplier);
    // The border is stored in the catalog under the sprite's address, not in this image, so it is
    // not private to it. The address must have been read before this point.
    if (r.Has("spriteBorder") && !sprite.empty()) {
        std::vector<float> b;
        r.Read("spriteBorder", b);
        if (b.size() != 4) r.Fail("spriteBorder", "must list four numbers (left, bottom, right, top)");
        SpriteCatalog::Instance().SetBorder(sprite, {b[0], b[1], b[2], b[3]});
    }
    SetVerticesDirty();
}

// ---- Text ----

void Text::SetCurrentLanguage(std::string language) { Language() = std::move(language); }
const std::string& Text::currentLanguage() { return Language(); }
void Text::SetMeasurer(TextMeasurer* m) { g_measurer = m; }

// An explicit font wins, then a current language that uses the CJK face. Any other language does
// not force a face: the text decides, with its tags stripped so that their letters do not count.
FontFace Text::ResolvedFace() const {
    if (font != FontFace::Auto) return font;
    if (!Language().empty() && FontFaceForLanguage(Language()) == FontFace::CJK) return FontFace::CJK;
    return ResolveFace(StripRichText(m_text), FontFace::Auto);
}

// Lays the text out with wrapping off, so the empty box sets no limit and the width is that of the
// longest line.
float Text::preferredWidth() const {
    TextStyle st;
    st.fontSize = static_cast<float>(fontSize);
    st.face = ResolvedFace();
    st.richText = supportRichText;
    st.wrap = false;
    TextMeasurer& m = Measurer();
    return LayoutText(m_text, {0, 0, 0, 0}, st, m).size.x;
}

float Text::MeasurePlainWidth(std::string_view plain) const {
    return Measurer().Width(plain, ResolvedFace(), static_cast<float>(fontSize), bold);
}

float Text::lineHeight() const { return Measurer().LineHeight(ResolvedFace(), static_cast<float>(fontSize)); }

// Wraps at the rectangle's present width, so set the width before asking for the height; a
// narrower rectangle gives a taller result.
float Text::preferredHeight() const {
    TextStyle st;
    st.fontSize = static_cast<float>(fontSize);
    st.face = ResolvedFace();
    st.richText = supportRichText;
    st.wrap = horizontalOverflow == Overflow::Wrap;
    st.lineSpacing = lineSpacing;
    TextMeasurer& m = Measurer();
    RectTransform* rt = rectTransform();
    float w = rt ? rt->rect().width : 0;
    return LayoutText(m_text, {0, 0, w, 0}, st, m).size.y;
}

// Shrinks by 8 percent a step and lays the text out again each time, since line breaks move with
// the size. At size 20 the floor is 8, and the steps run 20, 18.4, 16.9 and so on, reaching it at
// the eleventh. An empty box or a size of zero or less returns the size unchanged.
float Text::FitFontSize(std::string_view text, Rect box, TextStyle style, TextMeasurer& measurer) {
    if (box.width <= 0 || box.height <= 0 || style.fontSize <= 0) return style.fontSize;
    // Never under one pixel. A size already below that is returned as it is, because the loop
    // stops at or under the floor.
    const float smallest = std::max(1.0f, style.fontSize * kSmallestFit);
    for (int i = 0; i < 32; ++i) {
        const TextLayout layout = LayoutText(text, box, style, measurer);
        // Too wide (a long word, or a line that does not wrap), or wrapped
        // into more lines than the box holds; one line may stand a little
        // taller than its box, as its ink does not.
        const bool wide = layout.size.x > box.width + 0.5f;
        const bool tall = layout.lineCount > 1 && layout.size.y > box.height + 0.5f;
        if ((!wide && !tall) || style.fontSize <= smallest) break;
        style.fontSize = std::max(smallest, style.fontSize * 0.92f);
    }
    return style.fontSize;
}

// Works straight from the fields in backend pixels, without the mesh, so a changed field shows at
// the next draw. Only an upright box is passed on, so a rotation of the rectangle does not turn
// the letters.
void Text::Draw(const UIDrawContext& ctx) {
    if (m_text.empty() || !ctx.backend) return;
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Vector3 c[4];
    rt->GetWorldCorners(c);
    Vector2 p0 = ctx.ToPixel(c[1]);  // top-left
    Vector2 p1 = ctx.ToPixel(c[3]);  // bottom-right
    float scale = ctx.canvas ? ctx.canvas->worldToPixelScale() : 1.0f;
    Vector3 ls = transform()->lossyScale();
    TextStyle st;
    // From rectangle units to pixels: size 14 under a scale of 2 on a canvas of 1.5 pixels per
    // unit gives 42. The absolute value keeps the size positive under a mirrored scale.
    st.fontSize = fontSize * std::fabs(ls.y) * scale;
    Color tint = DrawTint();
    tint.a *= ctx.alpha;
    st.color = ApplyMaterial(m_color * tint);
    st.anchor = alignment;
    st.face = ResolvedFace();
    st.bold = bold;
    st.richText = supportRichText;
    st.wrap = horizontalOverflow == Overflow::Wrap;
    st.lineSpacing = lineSpacing;
    // Minimum and absolute difference keep the box positive when a negative scale swaps the
    // corners.
    Rect box{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x), std::fabs(p1.y - p0.y)};
    if (shrinkToFit) st.fontSize = FitFontSize(m_text, box, st, Measurer());
    ctx.backend->DrawText(m_text, box, st);
}

// Needs no dirty mark after the base class's own, since Draw reads these fields each time.
void Text::ReadFields(FieldReader& r) {
    Graphic::ReadFields(r);
    r.Read("text", m_text);
    r.Read("fontSize", fontSize);
    r.ReadEnum("alignment", alignment,
               {{"UpperLeft", TextAnchor::UpperLeft}, {"UpperCenter", TextAnchor::UpperCenter},
                {"UpperRight", TextAnchor::UpperRight}, {"MiddleLeft", TextAnchor::MiddleLeft},
                {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
                {"LowerLeft", TextAnchor::LowerLeft}, {"LowerCenter", TextAnchor::LowerCenter},
                {"LowerRight", TextAnchor::LowerRight}});
    r.Read("supportRichText", supportRichText);
    r.ReadEnum("horizontalOverflow", horizontalOverflow, {{"Wrap", Overflow::Wrap}, {"Overflow", Overflow::Overflow}});
    r.Read("lineSpacing", lineSpacing);
    r.ReadEnum("font", font, {{"Auto", FontFace::Auto}, {"Latin", FontFace::Latin}, {"CJK", FontFace::CJK}});
    r.Read("bold", bold);
    r.Read("shrinkToFit", shrinkToFit);
}

// ---- SkeletonGraphic ----

void SkeletonGraphic::Update() { state.Update(Time::deltaTime()); }

void SkeletonGraphic::Draw(const UIDrawContext& ctx) {
    if (state.skeletonDataAddress.empty() || !ctx.backend) return;
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Vector3 c[4];
    rt->GetWorldCorners(c);
    Vector2 p0 = ctx.ToPixel(c[1]), p1 = ctx.ToPixel(c[3]);
    Rect box{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x), std::fabs(p1.y - p0.y)};
    float bob = 0;
    // Sways the sprite by up to 3 percent of its height, one cycle per unit of track time: 6
    // pixels at a height of 200. A completed track, or none, leaves it at rest.
    if (const SkeletonTrack* t = state.GetCurrent(0); t && !t->complete)
        bob = std::sin(t->time * 2.0f * kPi) * box.height * 0.03f;
    Color tint = ApplyMaterial(m_color * state.MaterialTint() * DrawTint());
    tint.a *= ctx.alpha;
    SpriteDraw d;
    d.address = state.skeletonDataAddress;
    d.dest = {box.x, box.y + bob, box.width, box.height};
    d.tint = tint;
    ctx.backend->DrawSprite(d);
    std::string anim = state.CurrentAnimationName();
    if (!anim.empty()) {
        TextStyle st;
        // The animation's name is written at the bottom of the box, which does not sway. A box 200
        // pixels high gives size 24; under about 83 the minimum of 10 applies.
        st.fontSize = std::max(10.0f, box.height * 0.12f);
        st.anchor = TextAnchor::LowerCenter;
        st.color = tint;
        ctx.backend->DrawText(anim, box, st);
    }
}

void SkeletonGraphic::ReadFields(FieldReader& r) {
    Graphic::ReadFields(r);
    r.Read("skeletonData", state.skeletonDataAddress);
    std::string anim;
    bool loop = true;
    // Read before the name, because SetAnimation needs both; without the field the animation
    // loops. Track 0 is the one Draw looks at.
    r.Read("loop", loop);
    if (r.Read("animationName", anim) && !anim.empty()) state.SetAnimation(0, anim, loop);
}

}  // namespace engine
