#include "engine/ui/Canvas.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <optional>

#include "engine/assets/FieldReader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/HierarchyStamp.h"
#include "engine/core/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIInternal.h"

namespace engine {

namespace {
std::vector<Canvas*>& Canvases() {
    static std::vector<Canvas*> list;
    return list;
}
int g_layoutSystem = 0;
int g_drawPass = 0;
bool g_resetHook = false;

std::optional<Rect> Intersect(std::optional<Rect> a, Rect b) {
    if (!a) return b;
    float x0 = std::max(a->x, b.x), y0 = std::max(a->y, b.y);
    float x1 = std::min(a->xMax(), b.xMax()), y1 = std::min(a->yMax(), b.yMax());
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Root canvases and nested canvases that sort on their own, by sorting order.
std::vector<Canvas*> SortedRoots() {
    std::vector<Canvas*> roots;
    for (Canvas* c : Canvases())
        if (c->isActiveAndEnabled() && (c->isRootCanvas() || c->overrideSorting)) roots.push_back(c);
    auto before = [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; };
    // Usually in order already (the list changes rarely): then a stable sort would move nothing.
    if (!std::is_sorted(roots.begin(), roots.end(), before)) std::stable_sort(roots.begin(), roots.end(), before);
    return roots;
}

struct Walk {
    RenderBackend* backend = nullptr;  // null: collect only
    std::vector<ui::GraphicEntry>* out = nullptr;
    int depth = 0;

    void Node(Transform* t, Canvas* canvas, float alpha, bool blocks, bool interactable,
              std::optional<Rect> clipScreen, bool isCanvasRoot) {
        GameObject* go = t->gameObject();
        if (!go->activeInHierarchy()) return;
        if (!isCanvasRoot)
            if (Canvas* nested = go->GetComponent<Canvas>(); nested && nested->isActiveAndEnabled() && nested->overrideSorting)
                return;  // drawn on its own
        if (CanvasGroup* g = go->GetComponent<CanvasGroup>(); g && g->isActiveAndEnabled()) {
            if (g->ignoreParentGroups) {
                alpha = g->alpha;
                blocks = g->blocksRaycasts;
                interactable = g->interactable;
            } else {
                alpha *= g->alpha;
                blocks = blocks && g->blocksRaycasts;
                interactable = interactable && g->interactable;
            }
        }
        // Graphics on this object draw before its children.
        for (Component* c : go->components()) {
            auto* gr = dynamic_cast<Graphic*>(c);
            if (!gr || gr->IsDestroyed() || !gr->isActiveAndEnabled()) continue;
            gr->SetDepth(depth++);
            if (out) out->push_back({gr, canvas, gr->depth(), clipScreen, blocks, interactable});
            if (backend) {
                UIDrawContext ctx;
                ctx.backend = backend;
                ctx.canvas = canvas;
                ctx.alpha = alpha;
                ctx.screenHeight = Screen::height();
                gr->Draw(ctx);
            }
        }
        std::optional<Rect> childClip = clipScreen;
        RectMask2D* mask = go->GetComponent<RectMask2D>();
        if (mask && mask->isActiveAndEnabled()) {
            childClip = Intersect(clipScreen, mask->ScreenRect());
            if (backend) backend->SetClip(ui::ScreenToPixelRect(*childClip));
        }
        std::vector<Transform*> children = t->children();
        for (Transform* child : children) Node(child, canvas, alpha, blocks, interactable, childClip, false);
        if (mask && mask->isActiveAndEnabled() && backend) {
            if (clipScreen) backend->SetClip(ui::ScreenToPixelRect(*clipScreen));
            else backend->SetClip(std::nullopt);
        }
    }

    void All() {
        for (Canvas* c : SortedRoots()) Node(c->transform(), c, 1.0f, true, true, std::nullopt, true);
    }
};

// Places `t` and the tree below it, top down. `parentRect` is the rectangle
// of t's parent as it stands once the parent's fitter and layout have run
// (only they change sizes during the walk, and only their own or their
// children's). Returns whether a fitter or a layout group ran.
//
// A subtree nothing marked since its last walk (Transform::MarkLayoutDirty:
// no size, anchors, child, activation or component changed in it), placed
// in the same parent rectangle, and with no fitter or layout group in it,
// would be placed exactly where it stands: it is left alone. Moves of its
// nodes need no walk, as each move keeps its anchored position in step.
bool UpdateTree(Transform* t, const Rect& parentRect) {
    auto* rt = t->isRectTransform() ? static_cast<RectTransform*>(t) : nullptr;
    if (!t->layoutDirty() && (!rt || rt->WalkedIn(parentRect))) return false;
    GameObject* go = t->gameObject();
    if (!go->activeInHierarchy()) return false;
    RectTransform::LayoutRoles roles;
    if (rt) {
        roles = rt->layoutRoles();
        if (!roles.canvas || roles.canvas->IsDestroyed() || !roles.canvas->isRootCanvas()) rt->ReanchorIn(parentRect);
    } else {
        roles.fitter = go->GetComponent<ContentSizeFitter>();
        roles.group = go->GetComponent<LayoutGroup>();
    }
    bool laidOut = false;
    if (ContentSizeFitter* f = roles.fitter; f && !f->IsDestroyed() && f->isActiveAndEnabled()) {
        f->Fit();
        laidOut = true;
    }
    // Looked up after the fit: a fitter's callbacks may change the list.
    LayoutGroup* g = rt ? rt->layoutRoles().group : roles.group;
    if (g && !g->IsDestroyed() && g->isActiveAndEnabled()) {
        g->SetLayout();
        laidOut = true;
    }
    const std::vector<Transform*>& children = t->children();
    if (!children.empty()) {
        // A child of a plain transform has no parent rectangle.
        const Rect own = rt ? rt->RectIn(parentRect) : Rect{};
        // By index: a layout that moves or removes a child never leaves a stale
        // pointer here, and the walk copies no list a node.
        for (size_t i = 0; i < children.size(); ++i) {
            // UpdateTree's own first test, made here without the call: most
            // children of a marked node are clean and stay where they are.
            Transform* k = children[i];
            if (!k->layoutDirty() && (!k->isRectTransform() || static_cast<RectTransform*>(k)->WalkedIn(own))) continue;
            laidOut |= UpdateTree(k, own);
        }
    }
    if (rt) rt->SetWalkedIn(parentRect);
    // A fitter or a layout group reads what no mark tells (texts, their own
    // settings): their subtrees are walked every time.
    if (!laidOut) t->ClearLayoutDirty();
    return laidOut;
}

}  // namespace

const RectTransform::LayoutRoles& RectTransform::layoutRoles() {
    GameObject* go = gameObject();
    if (!m_rolesKnown || m_rolesVersion != go->componentsVersion()) {
        m_roles = {go->GetComponent<Canvas>(), go->GetComponent<ContentSizeFitter>(), go->GetComponent<LayoutGroup>()};
        m_rolesVersion = go->componentsVersion();
        m_rolesKnown = true;
    }
    return m_roles;
}

namespace {
// The rectangle of t's parent, measured up the chain (the walk's start).
Rect ParentRectOf(Transform* t) {
    return t->isRectTransform() ? static_cast<RectTransform*>(t)->ParentRect() : Rect{};
}
}  // namespace

namespace ui {
std::string PathBelow(const GameObject* root, const GameObject* target) {
    if (!root || !target) return {};
    if (root == target) return ".";
    std::string path;
    for (const Transform* t = target->transform(); t; t = t->parent()) {
        if (t == root->transform()) return path;
        path = path.empty() ? t->gameObject()->name() : t->gameObject()->name() + "/" + path;
    }
    return {};
}
GameObject* FindBelow(GameObject* root, const std::string& path) {
    if (!root || path.empty()) return nullptr;
    if (path == ".") return root;
    Transform* t = root->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}
Rect ScreenToPixelRect(Rect screen) {
    return {screen.x, Screen::height() - screen.yMax(), screen.width, screen.height};
}
std::vector<GraphicEntry> CollectGraphics() {
    std::vector<GraphicEntry> out;
    Walk w;
    w.out = &out;
    w.All();
    return out;
}
}  // namespace ui

// ---- Canvas ----

namespace {
// The first canvas of t's object, as GetComponent<Canvas>() finds it.
Canvas* CanvasOf(Transform* t) {
    if (t->isRectTransform()) {
        Canvas* c = static_cast<RectTransform*>(t)->layoutRoles().canvas;
        return c && !c->IsDestroyed() ? c : nullptr;
    }
    return t->gameObject()->GetComponent<Canvas>();
}
}  // namespace

bool Canvas::isRootCanvas() const { return const_cast<Canvas*>(this)->rootCanvas() == this; }

Canvas* Canvas::rootCanvas() {
    const uint64_t stamp = CanvasRootStamp();
    if (m_rootCache.stamp == stamp && m_rootCache.root) return m_rootCache.root;
    Canvas* root = this;
    for (Transform* p = transform()->parent(); p; p = p->parent())
        if (Canvas* c = CanvasOf(p); c && c->enabled()) root = c;
    m_rootCache.stamp = stamp;
    m_rootCache.root = root;
    return root;
}

RectTransform* Canvas::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

float Canvas::scaleFactor() const {
    const Canvas* root = const_cast<Canvas*>(this)->rootCanvas();
    if (auto* s = root->gameObject()->GetComponent<CanvasScaler>())
        return s->ComputeScaleFactor({static_cast<float>(Screen::width()), static_cast<float>(Screen::height())});
    return 1.0f;
}

Camera* Canvas::eventCamera() const {
    const Canvas* root = const_cast<Canvas*>(this)->rootCanvas();
    if (root->renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
    if (Camera* c = root->worldCamera.Get()) return c;
    return root->renderMode == RenderMode::WorldSpace ? Camera::main() : nullptr;
}

Vector2 Canvas::WorldToScreenPoint(Vector3 world) const {
    if (Camera* cam = eventCamera()) return cam->WorldToScreenPoint(world).xy();
    return world.xy();
}

Vector3 Canvas::ScreenToWorldPoint(Vector2 screen) const {
    if (Camera* cam = eventCamera()) {
        float dist = transform()->position().z - cam->transform()->position().z;
        return cam->ScreenToWorldPoint({screen.x, screen.y, dist});
    }
    return {screen.x, screen.y, transform()->position().z};
}

float Canvas::worldToPixelScale() const {
    if (Camera* cam = eventCamera()) return cam->view().PixelsPerUnit();
    return 1.0f;
}

void Canvas::UpdateRoot() {
    RectTransform* rt = rectTransform();
    if (!rt || !isRootCanvas() || renderMode == RenderMode::WorldSpace) return;
    Vector2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    float s = scaleFactor();
    if (!(s > 0) || !std::isfinite(s)) s = 1.0f;
    // Where the root goes: it stays as it is from frame to frame unless the
    // screen, the scale or the camera changed, and then nothing is set (its
    // tree keeps its derived world values and needs no new layout walk).
    Camera* cam = eventCamera();
    const bool onCamera = cam && renderMode == RenderMode::ScreenSpaceCamera;
    Vector3 scale{s, s, 1};
    float z = 0;
    Vector2 anchored = screen * 0.5f;
    if (onCamera) {
        float unitsPerPixel = 1.0f / std::max(cam->view().PixelsPerUnit(), 1e-6f);
        Vector3 cp = cam->transform()->position();
        Vector3 centre = cam->ScreenToWorldPoint({screen.x * 0.5f, screen.y * 0.5f, planeDistance});
        scale = {s * unitsPerPixel, s * unitsPerPixel, 1};
        z = cp.z + planeDistance;
        anchored = centre.xy();
    }
    auto same = [](float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); };
    const Vector3 ls = rt->localScale();
    const Quaternion lr = rt->localRotation(), id = Quaternion::identity();
    if (rt->IsPlacedAs({0, 0}, {0, 0}, {0.5f, 0.5f}, screen / s, anchored) && same(ls.x, scale.x) &&
        same(ls.y, scale.y) && same(ls.z, scale.z) && same(lr.x, id.x) && same(lr.y, id.y) && same(lr.z, id.z) &&
        same(lr.w, id.w) && same(rt->localPosition().z, z))
        return;
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta(screen / s);
    rt->SetLocalScale(scale);
    rt->SetLocalRotation(id);
    rt->SetLocalPosition({rt->localPosition().x, rt->localPosition().y, z});
    rt->SetAnchoredPosition(anchored);
}

void Canvas::ForceUpdateCanvases() { UISystem::UpdateCanvases(); }
const std::vector<Canvas*>& Canvas::allCanvases() { return Canvases(); }

namespace {
// A canvas switched on or off changes which canvases below it are roots.
void MarkSubtreeLayoutDirty(Transform* t) {
    t->MarkLayoutDirty();
    for (Transform* c : t->children()) MarkSubtreeLayoutDirty(c);
}
}  // namespace

void Canvas::OnEnable() {
    MarkSubtreeLayoutDirty(transform());
    if (std::find(Canvases().begin(), Canvases().end(), this) == Canvases().end()) Canvases().push_back(this);
    UISystem::Install();
    UpdateRoot();
}

void Canvas::OnDisable() {
    std::erase(Canvases(), this);
    MarkSubtreeLayoutDirty(transform());
}

void Canvas::ReadFields(FieldReader& r) {
    r.ReadEnum("renderMode", renderMode,
               {{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera},
                {"WorldSpace", RenderMode::WorldSpace}});
    r.Read("sortingOrder", sortingOrder);
    r.Read("overrideSorting", overrideSorting);
    r.Read("planeDistance", planeDistance);
}

// ---- CanvasScaler ----

float CanvasScaler::ComputeScaleFactor(Vector2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
    float sx = screen.x / referenceResolution.x, sy = screen.y / referenceResolution.y;
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand: return std::min(sx, sy);
        case ScreenMatchMode::Shrink: return std::max(sx, sy);
        case ScreenMatchMode::MatchWidthOrHeight: break;
    }
    float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    float logW = std::log2(sx), logH = std::log2(sy);
    return std::pow(2.0f, logW + (logH - logW) * m);
}

void CanvasScaler::ReadFields(FieldReader& r) {
    r.ReadEnum("uiScaleMode", uiScaleMode,
               {{"ConstantPixelSize", ScaleMode::ConstantPixelSize}, {"ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize}});
    r.Read("scaleFactor", scaleFactor);
    r.Read("referenceResolution", referenceResolution);
    r.ReadEnum("screenMatchMode", screenMatchMode,
               {{"MatchWidthOrHeight", ScreenMatchMode::MatchWidthOrHeight}, {"Expand", ScreenMatchMode::Expand},
                {"Shrink", ScreenMatchMode::Shrink}});
    r.Read("matchWidthOrHeight", matchWidthOrHeight);
}

void CanvasGroup::ReadFields(FieldReader& r) {
    r.Read("alpha", alpha);
    r.Read("interactable", interactable);
    r.Read("blocksRaycasts", blocksRaycasts);
    r.Read("ignoreParentGroups", ignoreParentGroups);
}

Rect RectMask2D::ScreenRect() const {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt) return {};
    Canvas* canvas = gameObject()->GetComponentInParent<Canvas>();
    Vector3 c[4];
    rt->GetWorldCorners(c);
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (auto& p : c) {
        Vector2 s = canvas ? canvas->WorldToScreenPoint(p) : p.xy();
        x0 = std::min(x0, s.x);
        y0 = std::min(y0, s.y);
        x1 = std::max(x1, s.x);
        y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// ---- UISystem ----

void UISystem::Install() {
    if (!g_resetHook) {
        g_resetHook = true;
        Engine::AddResetHook("ui", [] { UISystem::ResetForTests(); });
    }
    if (g_layoutSystem && Engine::HasSystem("ui.layout") && g_drawPass) return;
    g_layoutSystem = Engine::AddSystem(FramePhase::Render, "ui.layout", [] { UISystem::UpdateCanvases(); }, -100);
    g_drawPass = RenderSystem::Instance().AddOverlayPass(100, [](RenderBackend& b) { UISystem::Draw(b); });
    RenderSystem::Instance().Install();
}

bool UISystem::installed() { return g_layoutSystem != 0; }

void UISystem::UpdateCanvases() {
    // A tree with a fitter or a layout group gets a second pass, so sizes set
    // by fitters reach the layouts that read them. Without either, a pass
    // only re-derives positions from sizes it does not change, and a second
    // would repeat the first exactly.
    std::vector<Canvas*> again;
    for (Canvas* c : SortedRoots()) {
        c->UpdateRoot();
        if (UpdateTree(c->transform(), ParentRectOf(c->transform()))) again.push_back(c);
    }
    for (Canvas* c : again) {
        if (!c->isActiveAndEnabled()) continue;
        c->UpdateRoot();
        UpdateTree(c->transform(), ParentRectOf(c->transform()));
    }
}

void UISystem::Draw(RenderBackend& backend) {
    Walk w;
    w.backend = &backend;
    w.All();
    backend.SetClip(std::nullopt);
}

std::vector<Graphic*> UISystem::GraphicsInDrawOrder() {
    std::vector<Graphic*> out;
    for (const auto& e : ui::CollectGraphics()) out.push_back(e.graphic);
    return out;
}

void UISystem::ResetForTests() {
    Canvases().clear();
    if (g_layoutSystem) Engine::RemoveSystem(g_layoutSystem);
    g_layoutSystem = 0;
    g_drawPass = 0;  // the render system's reset drops its passes
}

}  // namespace engine
