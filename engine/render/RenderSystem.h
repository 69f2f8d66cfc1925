// The frame's drawing: every enabled camera draws the world renderers
// (sprites, shapes, texts, skeletal stand-ins) sorted by sorting layer and
// order, then the overlay passes (UI canvases) draw on top in pass order.
// Runs in the frame loop's Render phase once installed. The backend is
// chosen by the program: the SDL window's renderer, an offscreen software
// surface (headless screenshots), or the headless recorder (tests).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Camera2D.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderBackend.h"

struct SDL_Renderer;

namespace engine {

class Camera;
class Renderer;
class SdlBackend;
class SoftwareSurface;

class RenderSystem {
public:
    static RenderSystem& Instance();
    static void ResetInstance();
    ~RenderSystem();

    // Registers the Render-phase system with the frame loop (once).
    void Install();
    bool installed() const { return systemId_ != 0; }

    // Draws through an SDL renderer owned by the caller. The window driver
    // clears and presents its renderer itself, so by default this system does
    // not clear (pass true for a renderer nobody else clears).
    void AttachRenderer(SDL_Renderer* renderer, bool clearsFrame = false);
    // Draws into a window-less software surface of this size (headless screenshots).
    bool AttachOffscreen(int width, int height);
    // Draws into a backend owned by the caller (tests: a HeadlessBackend).
    void SetBackend(RenderBackend* backend);
    RenderBackend* backend() const { return backend_; }
    // The SDL backend when one is attached (text measurement, screenshots).
    SdlBackend* sdlBackend() const { return sdl_.get(); }
    // Whether this system clears the output at the start of each frame (false
    // when the window driver clears it).
    void SetClearsFrame(bool clears) { clearsFrame_ = clears; }

    // Overlay passes run after the cameras, by ascending order.
    using Pass = std::function<void(RenderBackend&)>;
    int AddOverlayPass(int order, Pass pass);
    void RemoveOverlayPass(int id);

    // Draws one frame now (the Render phase calls this). With drawing on
    // demand it draws only when a screenshot is due this frame.
    void RenderFrame();

    // Headless runs: draw nothing unless a scheduled screenshot is due in
    // this frame, so frames cost the simulation alone. Off by default (every
    // frame is drawn: windows, tests reading the draw record).
    void SetDrawOnDemand(bool onDemand) { drawOnDemand_ = onDemand; }
    bool drawOnDemand() const { return drawOnDemand_; }
    // Whether this frame's picture will be seen: false in a headless run
    // between screenshots. Work that only feeds the picture (bar placement,
    // turning a body's sprites) may wait while it is false and settle what it
    // owes in a BeforeNextDraw call.
    bool frameShown() const { return !drawOnDemand_ || ScreenshotDue(); }
    // The same for the current instance, if any (none: every frame is
    // shown), without making one: asked many times a frame.
    static bool FrameShown() { return !s_current || s_current->frameShown(); }
    // Runs `fn` once, just before the next frame is drawn, unless `owner` is
    // gone by then.
    void BeforeNextDraw(Object* owner, std::function<void()> fn);
    // The one form the picture-only work takes: while this frame is not
    // shown, sets `owed` (the owner's own flag) and, the first time, has
    // `settle` run on the owner just before the next drawn frame if the flag
    // is still set then; true when the work was put off. `settle` clears it.
    template <class T>
    static bool OweUntilDrawn(T* owner, bool& owed, void (T::*settle)()) {
        if (FrameShown()) return false;
        if (!owed) {
            owed = true;
            Instance().BeforeNextDraw(owner, [self = WeakRef<T>(owner), flag = &owed, settle] {
                if (T* o = self.Get(); o && *flag) (o->*settle)();
            });
        }
        return true;
    }
    size_t pendingBeforeDraw() const { return beforeDraw_.size(); }
    // Frames submitted to the backend since it was attached.
    int64_t framesDrawn() const { return framesDrawn_; }

    // Writes the output to PNG at the end of the Render phase of the first frame
    // whose frame count is >= `frame` (the app's --screenshot option).
    void ScheduleScreenshot(std::filesystem::path file, int64_t frame);
    // Writes the output now; false with a reason when the backend cannot.
    bool SaveScreenshot(const std::filesystem::path& file, std::string* error = nullptr);
    // The last scheduled screenshot's result: empty while pending or when none was asked.
    const std::optional<std::string>& screenshotResult() const { return screenshotResult_; }

    // Renderer and camera registration (by the components themselves).
    void Register(Renderer* r);
    void Unregister(Renderer* r);
    void Register(Camera* c);
    void Unregister(Camera* c);
    const std::vector<Camera*>& cameras() const { return cameras_; }
    size_t rendererCount() const;

private:
    RenderSystem() = default;
    static inline RenderSystem* s_current = nullptr;  // the live instance, if any
    void DrawWorld(RenderBackend& target);
    // Asked at every FrameShown(): without a screenshot asked for, no call.
    bool ScreenshotDue() const { return screenshotFile_.has_value() && ScreenshotFrameReached(); }
    bool ScreenshotFrameReached() const;

    int systemId_ = 0;
    int endSystemId_ = 0;
    RenderBackend* backend_ = nullptr;
    std::unique_ptr<SoftwareSurface> offscreen_;
    std::unique_ptr<SdlBackend> sdl_;
    bool clearsFrame_ = true;
    bool drawOnDemand_ = false;
    int64_t framesDrawn_ = 0;
    struct PassEntry { int id; int order; Pass fn; };
    struct Owed { WeakRef<Object> owner; std::function<void()> fn; };
    std::vector<Owed> beforeDraw_;
    size_t beforeDrawCompactAt_ = 64;
    std::vector<PassEntry> passes_;
    int nextPassId_ = 1;
    // Registration order, which is the drawing order among equal sort keys.
    // A renderer knows its slot, so leaving is O(1): its slot is emptied and
    // the holes are closed (order kept) before drawing or when they pile up.
    std::vector<Renderer*> renderers_;
    size_t rendererHoles_ = 0;
    bool Holds(const Renderer* r) const;
    void CloseRendererHoles();
    std::vector<Camera*> cameras_;
    DrawList list_;
    std::optional<std::filesystem::path> screenshotFile_;
    int64_t screenshotFrame_ = 0;
    std::optional<std::string> screenshotResult_;
};

// A scene camera: an orthographic Camera2D placed by its object's transform.
// Its screen size follows Screen each frame.
class Camera : public Component {
public:
    float orthographicSize = 5.0f;
    Rect rect{0, 0, 1, 1};  // normalised viewport
    Color backgroundColor = Color::FromBytes(49, 77, 121);
    bool clearBackground = true;
    float depth = 0.0f;  // cameras draw by ascending depth

    // The first enabled camera whose object is tagged "MainCamera", else the first enabled one.
    static Camera* main();

    // The Camera2D for the current transform and screen (shake included).
    const Camera2D& view() const;
    Camera2D& view();
    Vector3 WorldToScreenPoint(Vector3 world) const { return Sync().WorldToScreenPoint(world); }
    Vector3 ScreenToWorldPoint(Vector3 screen) const { return Sync().ScreenToWorldPoint(screen); }
    Vector3 WorldToViewportPoint(Vector3 world) const { return Sync().WorldToViewportPoint(world); }
    Vector3 ViewportToWorldPoint(Vector3 v) const { return Sync().ViewportToWorldPoint(v); }
    void Shake(float duration, float strength, int vibrato = 10, float randomness = 90.0f, bool fadeOut = true) {
        view_.Shake(duration, strength, vibrato, randomness, fadeOut, static_cast<uint32_t>(GetInstanceID()));
    }

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void ReadFields(FieldReader& reader) override;

private:
    const Camera2D& Sync() const;
    mutable Camera2D view_;
};

}  // namespace engine
