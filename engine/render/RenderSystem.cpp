/*
 * Gathers the world through each registered camera and replays it, followed by the overlay passes,
 * into whichever backend is attached. Install puts two systems in the Render phase: one draws the
 * frame, and a later one saves a screenshot when it is due. Components register themselves on
 * enable, and DrawWorld refills one shared draw list per camera. Without a backend RenderFrame
 * returns at once, so one must be attached before anything appears.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>

#include "engine/assets/FieldReader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Renderers.h"
#include "engine/render/SdlBackend.h"

namespace engine {

namespace {
std::unique_ptr<RenderSystem>& Slot() {
    static std::unique_ptr<RenderSystem> slot;
    return slot;
}
bool g_resetHookAdded = false;
}  // namespace

RenderSystem& RenderSystem::Instance() {
    auto& s = Slot();
    if (!s) {
        s.reset(new RenderSystem());
        s_current = s.get();
    }
    // The flag outlives the instance, so an instance made after a reset does not add a second
    // hook.
    if (!g_resetHookAdded) {
        g_resetHookAdded = true;
        Engine::AddResetHook("render", [] { RenderSystem::ResetInstance(); });
    }
    return *s;
}

void RenderSystem::ResetInstance() {
    auto& s = Slot();
    if (s) {
        // The systems go before the instance does: their lambdas call Instance(), which would
        // quietly build a new one on the next frame.
        if (s->systemId_) Engine::RemoveSystem(s->systemId_);
        if (s->endSystemId_) Engine::RemoveSystem(s->endSystemId_);
    }
    s.reset();
    s_current = nullptr;
}

// Defined here because the header only forward-declares the types its unique_ptr members own.
RenderSystem::~RenderSystem() = default;

void RenderSystem::Install() {
    if (systemId_) return;
    systemId_ = Engine::AddSystem(FramePhase::Render, "render", [] { RenderSystem::Instance().RenderFrame(); }, 0);
    endSystemId_ = Engine::AddSystem(
        FramePhase::Render, "render.screenshot",
        [] {
            auto& rs = RenderSystem::Instance();
            if (rs.ScreenshotDue()) {
                std::string error;
                auto file = *rs.screenshotFile_;
                // Cleared before saving, so a failed save is reported once and not retried every
                // frame.
                rs.screenshotFile_.reset();
                if (rs.SaveScreenshot(file, &error)) {
                    rs.screenshotResult_ = "ok";
                    Log::Info("screenshot written to " + file.string());
                } else {
                    rs.screenshotResult_ = error;
                    Log::Error("screenshot " + file.string() + " failed: " + error);
                }
            }
        },
        1000000);
}

// A null renderer detaches: backend_ stays null and RenderFrame does nothing.
void RenderSystem::AttachRenderer(SDL_Renderer* renderer, bool clearsFrame) {
    framesDrawn_ = 0;
    offscreen_.reset();
    sdl_.reset();
    backend_ = nullptr;
    clearsFrame_ = clearsFrame;
    if (!renderer) return;
    sdl_ = std::make_unique<SdlBackend>(renderer);
    backend_ = sdl_.get();
}

bool RenderSystem::AttachOffscreen(int width, int height) {
    framesDrawn_ = 0;
    // The old backend draws through the old surface's renderer, so it goes before that surface is
    // replaced.
    sdl_.reset();
    backend_ = nullptr;
    offscreen_ = std::make_unique<SoftwareSurface>(width, height);
    if (!offscreen_->ok()) {
        offscreen_.reset();
        return false;
    }
    sdl_ = std::make_unique<SdlBackend>(offscreen_->renderer());
    backend_ = sdl_.get();
    clearsFrame_ = true;
    return true;
}

void RenderSystem::SetBackend(RenderBackend* backend) {
    framesDrawn_ = 0;
    sdl_.reset();
    offscreen_.reset();
    backend_ = backend;
    clearsFrame_ = true;
}

int RenderSystem::AddOverlayPass(int order, Pass pass) {
    int id = nextPassId_++;
    passes_.push_back({id, order, std::move(pass)});
    // Stable, so passes of equal order run in the order they were added.
    std::stable_sort(passes_.begin(), passes_.end(), [](const PassEntry& a, const PassEntry& b) { return a.order < b.order; });
    return id;
}

void RenderSystem::RemoveOverlayPass(int id) {
    std::erase_if(passes_, [id](const PassEntry& p) { return p.id == id; });
}

// Checks the pointer as well as the range, since a slot number kept from an earlier instance may
// now belong to another renderer.
bool RenderSystem::Holds(const Renderer* r) const {
    return r->renderSlot_ >= 0 && static_cast<size_t>(r->renderSlot_) < renderers_.size() &&
           renderers_[static_cast<size_t>(r->renderSlot_)] == r;
}
void RenderSystem::Register(Renderer* r) {
    if (!r || Holds(r)) return;
    r->renderSlot_ = static_cast<int32_t>(renderers_.size());
    renderers_.push_back(r);
}
void RenderSystem::Unregister(Renderer* r) {
    if (!r || !Holds(r)) return;
    renderers_[static_cast<size_t>(r->renderSlot_)] = nullptr;
    r->renderSlot_ = -1;
    ++rendererHoles_;
    // Closing costs a full walk, so it waits for over 256 holes that also fill more than half the
    // list: with 600 slots, 300 holes stay and 301 trigger it.
    if (rendererHoles_ > 256 && rendererHoles_ * 2 > renderers_.size()) CloseRendererHoles();
}
void RenderSystem::CloseRendererHoles() {
    if (rendererHoles_ == 0) return;
    size_t keep = 0;
    for (Renderer* r : renderers_) {
        if (!r) continue;
        r->renderSlot_ = static_cast<int32_t>(keep);
        // Writing in place works because keep never passes the slot being read: [A, null, B]
        // becomes [A, B] and B's slot drops from 2 to 1.
        renderers_[keep++] = r;
    }
    renderers_.resize(keep);
    rendererHoles_ = 0;
}
void RenderSystem::Register(Camera* c) {
    if (std::find(cameras_.begin(), cameras_.end(), c) == cameras_.end()) cameras_.push_back(c);
}
void RenderSystem::Unregister(Camera* c) { std::erase(cameras_, c); }
size_t RenderSystem::rendererCount() const { return renderers_.size() - rendererHoles_; }

void RenderSystem::DrawWorld(RenderBackend& target) {
    std::vector<Camera*> cams = cameras_;
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    // Renderers may be disabled while drawing (a draw never does, but be safe): draw a copy.
    CloseRendererHoles();
    std::vector<Renderer*> rs = renderers_;
    for (Camera* cam : cams) {
        const Camera2D& view = cam->view();
        Rect px = view.PixelRect();
        Vector2Int size = view.ScreenSize();
        // Flips from bottom-left to top-left origin: on a 1920-pixel-high screen, a viewport
        // covering y 0 to 960 gets its top edge at 1920 - 960 = 960.
        Rect clip{px.x, size.y - px.yMax(), px.width, px.height};
        list_.Clear();
        // A full-size viewport paints nothing here, so a later full-screen camera draws over the
        // earlier ones instead of erasing them.
        if (cam->clearBackground && (cam->rect.x != 0 || cam->rect.y != 0 || cam->rect.width != 1 || cam->rect.height != 1)) {
            // A partial viewport clears only its own rectangle.
            list_.SetSortKey({-1000000, 0});
            list_.FillRoundedRect(clip, 0, cam->backgroundColor);
        }
        for (Renderer* r : rs) {
            if (!r->isActiveAndEnabled()) continue;
            list_.SetSortKey({r->sortingLayerID(), r->sortingOrder});
            r->Draw(list_, view);
        }
        // Set on the target, not in the list, so sorting cannot move it; lifting it afterwards
        // leaves the overlay passes unclipped.
        target.SetClip(clip);
        list_.Submit(target);
        target.SetClip(std::nullopt);
    }
}


// At or past the frame, so a request for a frame already gone is met at the next Render phase.
bool RenderSystem::ScreenshotFrameReached() const { return Time::frameCount() >= screenshotFrame_; }

void RenderSystem::BeforeNextDraw(Object* owner, std::function<void()> fn) {
    beforeDraw_.push_back({WeakRef<Object>(owner), std::move(fn)});
    // In a run that never draws the list only grows: drop the gone owners'
    // entries whenever it has doubled since the last time.
    if (beforeDraw_.size() >= beforeDrawCompactAt_) {
        std::erase_if(beforeDraw_, [](const Owed& o) { return !o.owner.Get(); });
        // With 50 entries left the next sweep comes at 100; with 10 left it comes at 64, the
        // minimum.
        beforeDrawCompactAt_ = std::max<size_t>(64, beforeDraw_.size() * 2);
    }
}

void RenderSystem::RenderFrame() {
    if (!backend_) return;
    // Returns before the owed work runs, so that work stays queued for a frame that is drawn.
    if (drawOnDemand_ && !ScreenshotDue()) return;
    if (!beforeDraw_.empty()) {
        std::vector<Owed> owed;
        // Swapped out first, so a callback may call BeforeNextDraw without disturbing this loop;
        // its entry waits for the next drawn frame.
        owed.swap(beforeDraw_);
        beforeDrawCompactAt_ = 64;
        for (Owed& o : owed)
            if (o.owner.Get()) o.fn();
    }
    ++framesDrawn_;
    RenderBackend& b = *backend_;
    Camera* first = nullptr;
    for (Camera* c : cameras_)
        if (!first || c->depth < first->depth) first = c;
    if (clearsFrame_) b.BeginFrame(first && first->clearBackground ? first->backgroundColor : Color::black());
    else if (first && first->clearBackground) {
        Vector2Int s = b.OutputSize();
        b.FillRoundedRect({0, 0, static_cast<float>(s.x), static_cast<float>(s.y)}, 0, first->backgroundColor);
    }
    DrawWorld(b);
    // Iterates a copy, so a pass may add or remove passes; the change shows from the next frame.
    std::vector<PassEntry> passes = passes_;
    for (const auto& p : passes) p.fn(b);
    b.EndFrame();
}

// Replaces any request still pending, and installs the systems because the capture runs in the
// Render phase.
void RenderSystem::ScheduleScreenshot(std::filesystem::path file, int64_t frame) {
    screenshotFile_ = std::move(file);
    screenshotFrame_ = frame;
    screenshotResult_.reset();
    Install();
}

bool RenderSystem::SaveScreenshot(const std::filesystem::path& file, std::string* error) {
    if (!sdl_) {
        if (error) *error = "no SDL renderer is attached (headless runs need AttachOffscreen)";
        return false;
    }
    return sdl_->SaveScreenshot(file, error);
}

// ---- Camera ----

Camera* Camera::main() {
    Camera* any = nullptr;
    for (Camera* c : RenderSystem::Instance().cameras()) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->gameObject()->CompareTag("MainCamera")) return c;
        if (!any) any = c;
    }
    return any;
}

// Copies the current settings into view_ on every call but leaves its shake state alone, so a
// running shake survives.
const Camera2D& Camera::Sync() const {
    Vector3 p = transform()->position();
    view_.position = p;
    view_.orthographicSize = orthographicSize;
    view_.viewport = rect;
    view_.backgroundColor = backgroundColor;
    view_.SetScreenSize(Screen::width(), Screen::height());
    return view_;
}
const Camera2D& Camera::view() const { return Sync(); }
// Position, size, viewport and background set through this reference last only until the next
// Sync; change the component or its transform instead.
Camera2D& Camera::view() {
    Sync();
    return view_;
}

void Camera::OnEnable() { RenderSystem::Instance().Register(this); }
void Camera::OnDisable() { RenderSystem::Instance().Unregister(this); }
// Unscaled time keeps a shake running and fading while game time is slowed or stopped.
void Camera::LateUpdate() { view_.Update(Time::unscaledDeltaTime()); }

void Camera::ReadFields(FieldReader& r) {
    r.Read("orthographicSize", orthographicSize);
    r.Read("rect", rect);
    r.Read("backgroundColor", backgroundColor);
    r.Read("clearBackground", clearBackground);
    r.Read("depth", depth);
}

}  // namespace engine
