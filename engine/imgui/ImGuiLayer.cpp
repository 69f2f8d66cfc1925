/*
 * Builds the ImGui context, its fonts and two hooks: an overlay pass that calls Draw, and a
 * pointer capture test that calls Covers. Draw sets the display size and time step, lets FeedInput
 * fill ImGui's input state, runs the registered windows and then records window rectangles in
 * m_boxes. Covers tests later pointers against those rectangles, so one drawn frame decides which
 * pointers FeedInput is given afterwards. Both hooks hold the layer's address, so Shutdown lifts
 * them before deleting it.
 */
#include "engine/imgui/ImGuiLayer.h"

#include <imgui.h>
#include <imgui_internal.h>

struct SDL_Renderer;

#include <algorithm>
#include <filesystem>
#include <optional>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Utf8.h"
#include "engine/imgui/ImGuiSdlRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SdlBackend.h"

namespace engine {

struct ImGuiLayer::Impl {
    ImGuiContext* context = nullptr;
    imgui::SdlRendererBackend renderer;
    // ImGui keeps a pointer to the glyph ranges instead of copying them, so they have to live as
    // long as the font atlas.
    ImVector<ImWchar> ranges;
    ~Impl() {
        if (context) {
            // The texture goes first, while the context whose texture id Invalidate clears still
            // exists; the renderer's own destructor then finds no texture left.
            renderer.Invalidate();
            ImGui::DestroyContext(context);
        }
    }
};

namespace {
// Returns a reference to the pointer itself, so Instance can fill it and Shutdown can reset it. An
// Instance call after Shutdown makes a new layer, which needs its own Install.
ImGuiLayer*& Slot() {
    static ImGuiLayer* layer = nullptr;
    return layer;
}
}  // namespace

ImGuiLayer& ImGuiLayer::Instance() {
    if (!Slot()) Slot() = new ImGuiLayer();
    return *Slot();
}

bool ImGuiLayer::Exists() { return Slot() != nullptr; }

void ImGuiLayer::Shutdown() {
    ImGuiLayer* layer = Slot();
    if (!layer) return;
    if (layer->m_passId) RenderSystem::Instance().RemoveOverlayPass(layer->m_passId);
    Input::SetPointerCapture(nullptr);
    delete layer;
    Slot() = nullptr;
}

void ImGuiLayer::Install(const std::string& glyphText) {
    // m_passId doubles as the installed flag, so a repeated call is ignored along with its
    // glyphText.
    if (m_passId) return;
    m_impl = std::make_shared<Impl>();
    IMGUI_CHECKVERSION();
    m_impl->context = ImGui::CreateContext();
    ImGui::SetCurrentContext(m_impl->context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // window places are not kept between runs
    io.LogFilename = nullptr;
    io.BackendPlatformName = "gear_defence_input";
    io.BackendRendererName = "gear_defence_sdl_renderer";
    // Lets ImGui put a vertex offset in draw commands, so a list can pass 65,536 vertices with
    // 16-bit indices; the renderer adds that offset.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    // The map holds KeyCode values used as indices into io.KeysDown. A key added here must also
    // join the list in FeedInput, or ImGui never sees it pressed.
    io.KeyMap[ImGuiKey_Tab] = static_cast<int>(KeyCode::Tab);
    io.KeyMap[ImGuiKey_LeftArrow] = static_cast<int>(KeyCode::Left);
    io.KeyMap[ImGuiKey_RightArrow] = static_cast<int>(KeyCode::Right);
    io.KeyMap[ImGuiKey_UpArrow] = static_cast<int>(KeyCode::Up);
    io.KeyMap[ImGuiKey_DownArrow] = static_cast<int>(KeyCode::Down);
    io.KeyMap[ImGuiKey_Backspace] = static_cast<int>(KeyCode::Backspace);
    io.KeyMap[ImGuiKey_Delete] = static_cast<int>(KeyCode::Delete);
    io.KeyMap[ImGuiKey_Home] = static_cast<int>(KeyCode::Home);
    io.KeyMap[ImGuiKey_End] = static_cast<int>(KeyCode::End);
    io.KeyMap[ImGuiKey_Enter] = static_cast<int>(KeyCode::Return);
    io.KeyMap[ImGuiKey_Escape] = static_cast<int>(KeyCode::Escape);
    io.KeyMap[ImGuiKey_Space] = static_cast<int>(KeyCode::Space);

    // ASCII and the windows' own characters, from the CJK face when there is one.
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(io.Fonts->GetGlyphRangesDefault());
    builder.AddText(glyphText.c_str(), glyphText.c_str() + glyphText.size());
    builder.BuildRanges(&m_impl->ranges);
    ImFontConfig config;
    config.OversampleH = 1;
    config.OversampleV = 1;
    config.PixelSnapH = true;
    bool loaded = false;
    if (std::optional<std::filesystem::path> file = FindFontFile(FontFace::CJK)) {
        loaded = io.Fonts->AddFontFromFileTTF(file->string().c_str(), 17.0f, &config, m_impl->ranges.Data) != nullptr;
        if (!loaded) Log::Warning("ImGui: the font " + file->string() + " did not load; using the built-in one");
    }
    // Covers both cases: no CJK file was found, or the file did not load.
    if (!loaded) io.Fonts->AddFontDefault();
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 6.0f;
    style.FrameRounding = 4.0f;
    style.Colors[ImGuiCol_WindowBg].w = 0.86f;

    m_passId = RenderSystem::Instance().AddOverlayPass(1000000, [this](RenderBackend& backend) {
        if (auto* sdl = dynamic_cast<SdlBackend*>(&backend)) Draw(sdl->renderer());
    });
    Input::SetPointerCapture([this](Vector2 p) { return Covers(p); });
}

// Ids count up from 1 and are not reused, so removing a window twice does nothing the second time.
int ImGuiLayer::AddWindow(DrawFn fn) {
    m_windows.push_back({m_nextId, std::move(fn)});
    return m_nextId++;
}

void ImGuiLayer::RemoveWindow(int id) {
    std::erase_if(m_windows, [id](const Window& w) { return w.id == id; });
}

bool ImGuiLayer::Covers(Vector2 p) const {
    // Input counts y from the bottom, the boxes from the top: with a height of 720, an input y of
    // 700 becomes 20. The right and bottom edges lie outside a box.
    const float y = static_cast<float>(Screen::height()) - p.y;
    return std::any_of(m_boxes.begin(), m_boxes.end(),
                       [&](const Box& b) { return p.x >= b.x0 && p.x < b.x1 && y >= b.y0 && y < b.y1; });
}

void ImGuiLayer::FeedInput() {
    ImGuiIO& io = ImGui::GetIO();
    const float h = static_cast<float>(Screen::height());
    auto toImGui = [h](Vector2 p) { return ImVec2(p.x, h - p.y); };
    // A press and its release in one frame (a quick tap) is a click: the
    // release is given to ImGui on the next drawn frame.
    if (m_releaseNextFrame) {
        io.MouseDown[0] = false;
        m_releaseNextFrame = false;
    }
    // The plain mouse position is only the starting value; the last captured event of the frame
    // replaces it.
    Vector2 mouse = Input::mousePosition();
    bool sawDown = false, sawUp = false;
    for (const PointerEvent& e : Input::capturedPointerEvents()) {
        mouse = e.position;
        if (e.phase == PointerPhase::Down) sawDown = true;
        if (e.phase == PointerPhase::Up || e.phase == PointerPhase::Cancel) sawUp = true;
    }
    io.MousePos = toImGui(mouse);
    if (sawDown) {
        io.MouseDown[0] = true;
        // ImGui finds clicks by comparing MouseDown between frames. After a Down alone the button
        // stays held until a later Up or Cancel; after both, it is held for this frame and lifted
        // at the start of the next call.
        m_releaseNextFrame = sawUp;
    } else if (sawUp) {
        io.MouseDown[0] = false;
    }
    for (bool& k : io.KeysDown) k = false;
    // GetKeyDown counts too, so a press that GetKey no longer reports still reaches ImGui for one
    // frame.
    for (KeyCode key : {KeyCode::Tab, KeyCode::Left, KeyCode::Right, KeyCode::Up, KeyCode::Down, KeyCode::Backspace,
                        KeyCode::Delete, KeyCode::Home, KeyCode::End, KeyCode::Return, KeyCode::Escape,
                        KeyCode::Space})
        io.KeysDown[static_cast<int>(key)] = Input::GetKey(key) || Input::GetKeyDown(key);
    io.KeyCtrl = Input::GetKey(KeyCode::LeftControl);
    if (!Input::inputString().empty()) io.AddInputCharactersUTF8(Input::inputString().c_str());
}

void ImGuiLayer::Draw(void* sdlRenderer) {
    if (!m_impl || !m_impl->context) return;
    ImGui::SetCurrentContext(m_impl->context);
    // Returning before NewFrame leaves no ImGui frame open, and m_lastTime keeps the time of the
    // last frame that was drawn.
    if (!m_impl->renderer.Prepare(static_cast<SDL_Renderer*>(sdlRenderer))) return;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    const double now = Time::unscaledTimeAsDouble();
    // m_lastTime starts at -1, so the first frame counts as 1/60 s. Later steps are at least
    // 0.0001 s, because ImGui needs a positive step and two draws at the same clock time would
    // give 0.
    io.DeltaTime = m_lastTime < 0.0 ? 1.0f / 60.0f : std::max(static_cast<float>(now - m_lastTime), 1.0e-4f);
    m_lastTime = now;
    FeedInput();

    ImGui::NewFrame();
    // A window may add or remove windows while it draws: walk a copy.
    std::vector<Window> windows = m_windows;
    // A window removed during this loop can still draw once from the copy, and one added first
    // draws in the next frame.
    for (const Window& w : windows) w.fn();
    ImGui::Render();
    // Keyboard focus in an ImGui field turns the platform's text input on
    // while it lasts (and off again only if the layer turned it on).
    if (io.WantTextInput) Input::SetTextInputActive(true);
    else if (m_wantsText) Input::SetTextInputActive(false);
    // Stored after the test above, which needs the previous frame's value to notice that a field
    // has just lost the focus.
    m_wantsText = io.WantTextInput;
    // Escape in a field leaves the field, it does not quit the game.
    if (m_wantsText) Input::UseKeyDown(KeyCode::Escape);

    m_boxes.clear();
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
        if (!w->WasActive || w->Hidden || (w->Flags & ImGuiWindowFlags_ChildWindow)) continue;
        m_boxes.push_back({w->Pos.x, w->Pos.y, w->Pos.x + w->Size.x, w->Pos.y + w->Size.y});
    }
    m_impl->renderer.Render(static_cast<SDL_Renderer*>(sdlRenderer), ImGui::GetDrawData());
    ++m_framesDrawn;
}

}  // namespace engine
