/*
 * Turns drawing calls into SDL2 renderer commands while keeping the order in which they were made.
 * Shapes are tessellated into one shared triangle buffer; sprite, mesh, text and clip calls submit
 * that buffer first, so what was drawn earlier stays underneath. Images and rendered strings
 * become cached textures, and an address without a readable image gets a generated placeholder.
 * Text is laid out with the same fonts that draw it, because the backend's private state is also
 * the measurer. A frame starts by dropping leftover geometry and ends by submitting what is still
 * pending. The screenshot writer and the surface-backed renderer at the end need only a plain SDL
 * renderer.
 */
#include "engine/render/SdlBackend.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <tuple>
#include <unordered_map>

#include "engine/render/Placeholder.h"
#include "engine/render/SpriteCatalog.h"
#include "engine/render/Tessellator.h"

namespace engine {

namespace {

// Clamping comes first because the 8-bit cast wraps: 1.2 would scale to 306 and end up as 50.
// Rounding to nearest turns 0.5 (127.5) into 128.
SDL_Color ToSdl(Color c) {
    auto b = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

// The extension is lower-cased so that ".TTF" matches too. The unsigned char cast is required, as
// std::tolower is undefined for negative char values.
bool IsFontFile(const std::filesystem::path& p) {
    auto ext = p.extension().string();
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".ttf" || ext == ".ttc" || ext == ".otf";
}

// Tries the hints in order as case-sensitive parts of the file name. The folder outranks the hint:
// a match for the last hint in the first folder wins over a match for the first hint in the
// second.
std::optional<std::filesystem::path> SearchFonts(const std::vector<std::string>& nameHints) {
    std::error_code ec;
    for (const char* dir : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
        if (!std::filesystem::is_directory(dir, ec)) continue;
        std::vector<std::filesystem::path> found;
        // Errors go to `ec` instead of being thrown. One that occurs while advancing ends the walk
        // of this folder, but the files collected up to then are still considered.
        for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file(ec) && IsFontFile(it->path())) found.push_back(it->path());
        }
        // Directory iteration has no defined order; sorting makes the same installed fonts give
        // the same choice.
        std::sort(found.begin(), found.end());
        for (const auto& hint : nameHints)
            for (const auto& f : found)
                if (f.filename().string().find(hint) != std::string::npos) return f;
    }
    return std::nullopt;
}

// Remembers the full message text for the life of the process, so a second backend does not repeat
// what the first one reported.
void LogOnce(const std::string& message) {
    static std::map<std::string, bool> seen;
    if (seen[message]) return;
    seen[message] = true;
    std::fprintf(stderr, "[render] %s\n", message.c_str());
}

}  // namespace

std::optional<std::filesystem::path> FindFontFile(FontFace face) {
    std::error_code ec;
    // Faces other than CJK, `Auto` included, take the Latin route.
    const char* env = std::getenv(face == FontFace::CJK ? "GAME_FONT_CJK" : "GAME_FONT_LATIN");
    if (env && *env && std::filesystem::is_regular_file(env, ec)) return std::filesystem::path(env);
    static const char* kLatin[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   "/usr/share/fonts/TTF/DejaVuSans.ttf",
                                   "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"};
    static const char* kCjk[] = {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                                 "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
                                 "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"};
    if (face == FontFace::CJK) {
        for (const char* p : kCjk)
            if (std::filesystem::is_regular_file(p, ec)) return std::filesystem::path(p);
        return SearchFonts({"wqy", "NotoSansCJK", "NotoSansSC", "SourceHanSans", "DroidSansFallback"});
    }
    for (const char* p : kLatin)
        if (std::filesystem::is_regular_file(p, ec)) return std::filesystem::path(p);
    // The hints grow looser towards the end: the last accepts any file name containing ".ttf". The
    // fallback call below cannot recurse again, because the CJK branch above returns in both
    // cases.
    auto f = SearchFonts({"DejaVuSans.ttf", "LiberationSans-Regular", "FreeSans", "Sans", ".ttf"});
    if (f) return f;
    // Any CJK face also draws Latin text.
    return FindFontFile(FontFace::CJK);
}

// Being a TextMeasurer lets LayoutText measure through the font cache that also renders, so
// wrapping and drawing agree on widths.
struct SdlBackend::Impl : TextMeasurer {
    SDL_Renderer* r = nullptr;
    bool ttf = false;
    bool img = false;

    // Fonts by (face, pixel size, bold).
    std::map<std::tuple<int, int, bool>, TTF_Font*> fonts;
    // Indexed by the integer value of the face. `fontSearched` is set even when nothing was found,
    // so the font folders are searched at most once per face.
    std::optional<std::filesystem::path> fontFile[3];
    bool fontSearched[3] = {false, false, false};
    ApproxTextMeasurer approx;

    // Rendered strings, least recently used at the back.
    struct TextTex { SDL_Texture* tex; int w, h; };
    using TextKey = std::tuple<int, int, bool, std::string>;
    std::list<std::pair<TextKey, TextTex>> textLru;
    // Holds iterators into `textLru`. List iterators survive splicing and the removal of other
    // entries, so moving a string to the front needs no change here.
    std::map<TextKey, decltype(textLru)::iterator> textIndex;
    static constexpr size_t kTextCacheSize = 1024;

    struct SpriteTex { SDL_Texture* tex; int w, h; };
    // Files and placeholders share this map, and nothing is evicted: a texture stays until
    // ClearCaches.
    std::unordered_map<std::string, SpriteTex> sprites;

    // Pending untextured triangles. Each flush leaves it empty, which lets DrawMesh borrow it.
    Geometry geo;
    std::vector<SDL_Vertex> sdlVerts;

    // The renderer must still exist at this point, since the cached textures belong to it. Fonts
    // have to be closed before TTF_Quit shuts the library down.
    ~Impl() override {
        ClearCaches();
        for (auto& [k, f] : fonts) TTF_CloseFont(f);
        if (ttf) TTF_Quit();
        if (img) IMG_Quit();
    }

    // Ends the life of the pointers handed out by Text and Sprite. Open fonts are kept, as they do
    // not depend on the renderer.
    void ClearCaches() {
        for (auto& [k, t] : textLru) SDL_DestroyTexture(t.tex);
        textLru.clear();
        textIndex.clear();
        for (auto& [k, s] : sprites) SDL_DestroyTexture(s.tex);
        sprites.clear();
    }

    TTF_Font* Font(FontFace face, int px, bool bold) {
        if (!ttf) return nullptr;
        int fi = static_cast<int>(face == FontFace::Auto ? FontFace::Latin : face);
        // Clamped before the key is built, so requests for 600 and 700 pixels share the 512 entry.
        px = std::clamp(px, 1, 512);
        auto key = std::make_tuple(fi, px, bold);
        if (auto it = fonts.find(key); it != fonts.end()) return it->second;
        if (!fontSearched[fi]) {
            fontSearched[fi] = true;
            fontFile[fi] = FindFontFile(static_cast<FontFace>(fi));
            if (!fontFile[fi]) LogOnce(std::string("no font file found for the ") + ToString(static_cast<FontFace>(fi)) + " face");
        }
        TTF_Font* f = nullptr;
        if (fontFile[fi]) {
            // Index 0 takes the first face of a .ttc collection.
            f = TTF_OpenFontIndex(fontFile[fi]->string().c_str(), px, 0);
            if (!f) LogOnce("cannot open font " + fontFile[fi]->string() + ": " + TTF_GetError());
            else if (bold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
        }
        // A null result is stored as well, so a font that failed to open is not tried again on
        // each call.
        fonts[key] = f;
        return f;
    }

    // Rounds to whole pixels as DrawText does: size 15.6 is measured, and later drawn, at 16. The
    // approximation used when there is no font gets the unrounded size.
    float Width(std::string_view utf8, FontFace face, float size, bool bold) override {
        TTF_Font* f = Font(face, static_cast<int>(std::lround(size)), bold);
        if (!f) return approx.Width(utf8, face, size, bold);
        int w = 0, h = 0;
        // SDL_ttf needs a terminated string, which a string_view does not promise.
        std::string s(utf8);
        if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return approx.Width(utf8, face, size, bold);
        return static_cast<float>(w);
    }

    // Measures the regular weight for bold text too, as the interface passes no weight here.
    float LineHeight(FontFace face, float size) override {
        TTF_Font* f = Font(face, static_cast<int>(std::lround(size)), false);
        return f ? static_cast<float>(TTF_FontLineSkip(f)) : approx.LineHeight(face, size);
    }

    // Returns the cached texture of a string, or renders and caches it. Null means empty text, no
    // font or a failed render; such results are not cached, so the next call tries again. A
    // returned pointer may die with a later call that evicts its entry, so use it at once.
    const TextTex* Text(FontFace face, int px, bool bold, const std::string& s) {
        TextKey key{static_cast<int>(face), px, bold, s};
        if (auto it = textIndex.find(key); it != textIndex.end()) {
            textLru.splice(textLru.begin(), textLru, it->second);
            return &it->second->second;
        }
        TTF_Font* f = Font(face, px, bold);
        if (!f || s.empty()) return nullptr;
        // Rendered in white because the texture is multiplied by a colour when drawn. One entry
        // thus serves a string in any colour, and the key needs none.
        SDL_Surface* surf = TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255});
        if (!surf) return nullptr;
        SDL_Texture* tex = SDL_CreateTextureFromSurface(r, surf);
        TextTex t{tex, surf->w, surf->h};
        SDL_FreeSurface(surf);
        if (!tex) return nullptr;
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        textLru.emplace_front(key, t);
        textIndex[key] = textLru.begin();
        while (textLru.size() > kTextCacheSize) {
            SDL_DestroyTexture(textLru.back().second.tex);
            // The index entry goes first, since its key is read from the list node that the next
            // line destroys.
            textIndex.erase(textLru.back().first);
            textLru.pop_back();
        }
        return &textLru.front().second;
    }

    // Blits `text` centred at (cx, cy) of `surf`, scaled down to fit maxW x maxH.
    void BlitLabel(SDL_Surface* surf, TTF_Font* f, const std::string& text, Color colour, float cx, float cy,
                   float maxW, float maxH) {
        SDL_Surface* label = TTF_RenderUTF8_Blended(f, text.c_str(), ToSdl(colour));
        if (!label) return;
        SDL_SetSurfaceBlendMode(label, SDL_BLENDMODE_BLEND);
        // One factor for both axes, never above 1. A 200 x 30 label limited to 115.2 x 51.2 gets
        // 0.576 and becomes 115 x 17.
        float scale = std::min({1.0f, maxW / std::max(label->w, 1), maxH / std::max(label->h, 1)});
        SDL_Rect dst{0, 0, std::max(1, static_cast<int>(label->w * scale)), std::max(1, static_cast<int>(label->h * scale))};
        dst.x = static_cast<int>(std::lround(cx - dst.w * 0.5f));
        dst.y = static_cast<int>(std::lround(cy - dst.h * 0.5f));
        SDL_BlitScaled(label, nullptr, surf, &dst);
        SDL_FreeSurface(label);
    }

    // The caller owns the returned surface. Null means that the surface could not be created; a
    // missing font only leaves the shape without its label.
    SDL_Surface* MakePlaceholder(const std::string& address) {
        const int n = kPlaceholderSize;
        PlaceholderLook look = SpriteCatalog::Instance().PlaceholderFor(address);
        std::vector<uint8_t> px = RasterizePlaceholder(look, n, n);
        SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, n, n, 32, SDL_PIXELFORMAT_RGBA32);
        if (!surf) return nullptr;
        // Copied row by row because the surface's pitch may be larger than the n * 4 bytes of a
        // packed row.
        for (int y = 0; y < n; ++y)
            std::memcpy(static_cast<uint8_t*>(surf->pixels) + y * surf->pitch, px.data() + y * n * 4, n * 4);
        if (look.label.empty()) return surf;
        FontFace face = ResolveFace(look.label, FontFace::Auto);
        if (look.labelIsAddress) {
            // The debug label: small, as wide as the image allows.
            if (TTF_Font* f = Font(face, 22, true)) BlitLabel(surf, f, look.label, look.labelColor, n * 0.5f, n * 0.5f, n * 0.9f, n * 0.4f);
            return surf;
        }
        // The glyph: large inside the shape, over a soft shadow so it reads on any fill.
        // Rendered at the size that fits, so it is never scaled (blits scale without smoothing).
        const float box = n * (look.shape == PlaceholderShape::Triangle || look.shape == PlaceholderShape::Star ? 0.42f : 0.56f);
        // A triangle is wider towards its base, so its glyph sits lower.
        const float cy = n * (look.shape == PlaceholderShape::Triangle ? 0.6f : 0.5f);
        int px100 = 100;
        // Measures at 100 pixels and scales in proportion. With a box of 71.68, a label measuring
        // 80 x 120 allows 0.896 by width and 89.6 / 120 = 0.747 by height; the smaller one gives
        // 74 pixels.
        if (TTF_Font* probe = Font(face, 100, true)) {
            int w = 0, h = 0;
            if (TTF_SizeUTF8(probe, look.label.c_str(), &w, &h) == 0 && w > 0 && h > 0)
                // A line is taller than its glyphs: let the line overhang the box a little.
                px100 = static_cast<int>(100.0f * std::min(box / static_cast<float>(w), box * 1.25f / static_cast<float>(h)));
        }
        if (TTF_Font* f = Font(face, std::clamp(px100, 6, 120), true)) {
            // The channel sum runs from 0 to 3. Above half, the label counts as light and gets a
            // dark shadow; otherwise the shadow is light.
            Color shadow = look.labelColor.r + look.labelColor.g + look.labelColor.b > 1.5f ? Color{0, 0, 0, 0.55f}
                                                                                              : Color{1, 1, 1, 0.45f};
            // Drawn first, two pixels right and down, so that the label itself covers most of it.
            BlitLabel(surf, f, look.label, shadow, n * 0.5f + 2, cy + 2, n, n);
            BlitLabel(surf, f, look.label, look.labelColor, n * 0.5f, cy, n, n);
        }
        return surf;
    }

    // Returns the texture for an address, loading it on first use. The pointer stays valid until
    // ClearCaches, since an unordered_map does not move its elements when it grows. Null means
    // that no surface or texture could be made, and is not remembered.
    const SpriteTex* Sprite(std::string_view address) {
        std::string key(address);
        if (auto it = sprites.find(key); it != sprites.end()) return &it->second;
        SDL_Surface* surf = nullptr;
        if (auto file = SpriteCatalog::Instance().ResolveFile(address)) {
            surf = IMG_Load(file->string().c_str());
            // A decoded size is passed to the catalogue, which by itself reads sizes from PNG
            // headers only and would list a JPEG at placeholder size.
            if (!surf) LogOnce("cannot read image " + file->string() + ": " + IMG_GetError() + "; using a placeholder");
            else SpriteCatalog::Instance().SetSize(address, surf->w, surf->h);
        }
        if (!surf) surf = MakePlaceholder(key);
        if (!surf) return nullptr;
        SDL_Texture* tex = SDL_CreateTextureFromSurface(r, surf);
        SpriteTex s{tex, surf->w, surf->h};
        SDL_FreeSurface(surf);
        if (!tex) return nullptr;
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        return &sprites.emplace(key, s).first->second;
    }

    // Untextured shapes gather into one triangle list, drawn before anything else.
    void FlushIfLarge() {
        // Checked after a whole shape has been added, so no shape is split between two batches and
        // a batch can exceed the limit by one shape.
        if (geo.vertices.size() > 60000) Flush();
    }

    // Submits the gathered triangles and empties the buffer. Without a texture the vertex colours
    // alone decide the result; with one they tint it.
    void Flush(SDL_Texture* tex = nullptr) {
        if (geo.indices.empty()) {
            geo.Clear();
            return;
        }
        // Kept between flushes so that its memory is reused.
        sdlVerts.resize(geo.vertices.size());
        for (size_t i = 0; i < geo.vertices.size(); ++i) {
            const Vertex& v = geo.vertices[i];
            sdlVerts[i] = {{v.position.x, v.position.y}, ToSdl(v.color), {v.uv.x, v.uv.y}};
        }
        SDL_RenderGeometry(r, tex, sdlVerts.data(), static_cast<int>(sdlVerts.size()), geo.indices.data(),
                           static_cast<int>(geo.indices.size()));
        geo.Clear();
    }
};

// Failure of either library is not fatal: without SDL_ttf, text is measured by approximation and
// not drawn.
SdlBackend::SdlBackend(SDL_Renderer* renderer) : impl_(std::make_unique<Impl>()) {
    impl_->r = renderer;
    impl_->ttf = TTF_Init() == 0;
    if (!impl_->ttf) LogOnce(std::string("SDL_ttf could not start: ") + TTF_GetError());
    // IMG_Init returns the formats it started. PNG alone decides the flag, which the destructor
    // reads to pair this call with IMG_Quit.
    impl_->img = (IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG) & IMG_INIT_PNG) != 0;
    if (renderer) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

// Defined here because deleting Impl through the unique_ptr needs its complete type.
SdlBackend::~SdlBackend() = default;

SDL_Renderer* SdlBackend::renderer() const { return impl_->r; }
TextMeasurer& SdlBackend::Measurer() { return *impl_; }
// Really opens the face at 16 pixels; the font then stays in the cache.
bool SdlBackend::HasFont(FontFace face) { return impl_->Font(face, 16, false) != nullptr; }
size_t SdlBackend::CachedTextCount() const { return impl_->textLru.size(); }
size_t SdlBackend::CachedSpriteCount() const { return impl_->sprites.size(); }
void SdlBackend::ClearCaches() { impl_->ClearCaches(); }

Vector2Int SdlBackend::OutputSize() const {
    int w = 0, h = 0;
    if (impl_->r) SDL_GetRendererOutputSize(impl_->r, &w, &h);
    return {w, h};
}

// Geometry and clip left from the previous frame are discarded, so neither reaches into the new
// one.
void SdlBackend::BeginFrame(Color clear) {
    impl_->geo.Clear();
    SDL_Color c = ToSdl(clear);
    SDL_RenderSetClipRect(impl_->r, nullptr);
    SDL_SetRenderDrawColor(impl_->r, c.r, c.g, c.b, c.a);
    SDL_RenderClear(impl_->r);
    SDL_SetRenderDrawBlendMode(impl_->r, SDL_BLENDMODE_BLEND);
}

// Submits everything but does not present; showing the frame is up to the caller.
void SdlBackend::EndFrame() {
    impl_->Flush();
    SDL_RenderFlush(impl_->r);
}

// Like the other shape calls, this only appends triangles; SDL sees them at the next flush.
void SdlBackend::FillCircle(Vector2 c, float radius, Color color) {
    tess::Circle(impl_->geo, c, radius, color);
    impl_->FlushIfLarge();
}
void SdlBackend::StrokeCircle(Vector2 c, float radius, float width, Color color) {
    tess::Ring(impl_->geo, c, radius, width, color);
    impl_->FlushIfLarge();
}
void SdlBackend::FillRoundedRect(Rect rect, float radius, Color color) {
    auto pts = tess::RoundedRectPoints(rect, radius);
    tess::ConvexPolygon(impl_->geo, pts, color);
    impl_->FlushIfLarge();
}
void SdlBackend::StrokeRoundedRect(Rect rect, float radius, float width, Color color) {
    auto pts = tess::RoundedRectPoints(rect, radius);
    tess::ClosedStroke(impl_->geo, pts, width, color);
    impl_->FlushIfLarge();
}
void SdlBackend::DrawLine(Vector2 a, Vector2 b, float width, Color color) {
    tess::Line(impl_->geo, a, b, width, color);
    impl_->FlushIfLarge();
}
void SdlBackend::FillPolygon(std::span<const Vector2> points, Color color) {
    tess::ConvexPolygon(impl_->geo, points, color);
    impl_->FlushIfLarge();
}

// Flushing first keeps earlier shapes below the sprite.
void SdlBackend::DrawSprite(const SpriteDraw& s) {
    impl_->Flush();
    const Impl::SpriteTex* t = impl_->Sprite(s.address);
    if (!t) return;
    SDL_Color c = ToSdl(s.tint);
    // The modulation stays on the shared texture, so it must be set for each draw, even for a
    // white tint.
    SDL_SetTextureColorMod(t->tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t->tex, c.a);
    SDL_FRect dst{s.dest.x, s.dest.y, s.dest.width, s.dest.height};
    // The pivot is a fraction of the destination size, while SDL wants pixels from its top-left
    // corner: (0.5, 0.5) on 64 x 32 gives (32, 16).
    SDL_FPoint center{s.pivot.x * s.dest.width, s.pivot.y * s.dest.height};
    int flip = (s.flipX ? SDL_FLIP_HORIZONTAL : 0) | (s.flipY ? SDL_FLIP_VERTICAL : 0);
    SDL_RenderCopyExF(impl_->r, t->tex, nullptr, &dst, s.rotation, &center, static_cast<SDL_RendererFlip>(flip));
}

void SdlBackend::DrawMesh(std::string_view address, std::span<const Vertex> vertices, std::span<const int> indices) {
    impl_->Flush();
    SDL_Texture* tex = nullptr;
    if (!address.empty()) {
        const Impl::SpriteTex* t = impl_->Sprite(address);
        if (t) {
            tex = t->tex;
            // Clears the tint that an earlier DrawSprite may have left on this texture.
            SDL_SetTextureColorMod(tex, 255, 255, 255);
            SDL_SetTextureAlphaMod(tex, 255);
        }
    }
    impl_->geo.vertices.assign(vertices.begin(), vertices.end());
    impl_->geo.indices.clear();
    // Triangles naming a vertex that does not exist are dropped whole.
    const int n = static_cast<int>(vertices.size());
    // One or two indices left over at the end are ignored: seven indices give two triangles.
    // Adding to `t` avoids the unsigned underflow that size() - 2 would have on an empty list.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        int a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        impl_->geo.indices.insert(impl_->geo.indices.end(), {a, b, c});
    }
    // Submitting now keeps the mesh's vertices apart from shapes drawn later with no texture.
    impl_->Flush(tex);
}

void SdlBackend::DrawText(std::string_view text, Rect box, const TextStyle& style) {
    impl_->Flush();
    TextLayout layout = LayoutText(text, box, style, *impl_);
    for (const PlacedRun& run : layout.runs) {
        if (run.text.empty()) continue;
        // The same limits as in Font, so that the cache key names the size that is really opened.
        int px = std::clamp(static_cast<int>(std::lround(run.size)), 1, 512);
        const Impl::TextTex* t = impl_->Text(layout.face, px, run.bold, run.text);
        if (!t) continue;
        SDL_Color c = ToSdl(run.color);
        SDL_SetTextureColorMod(t->tex, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(t->tex, c.a);
        // Whole-pixel positions and the texture's own size keep glyphs from being resampled and
        // blurred.
        SDL_FRect dst{std::round(run.position.x), std::round(run.position.y), static_cast<float>(t->w),
                      static_cast<float>(t->h)};
        SDL_RenderCopyF(impl_->r, t->tex, nullptr, &dst);
    }
}

void SdlBackend::SetClip(std::optional<Rect> rect) {
    // Shapes already gathered belong to the old clip, so they must be submitted before it changes.
    impl_->Flush();
    if (!rect) {
        SDL_RenderSetClipRect(impl_->r, nullptr);
        return;
    }
    // Rounds outwards so that partly covered pixels stay visible: 10.4 to 20.2 becomes 10 to 21, a
    // width of 11. An inverted rectangle ends up with size 0 and is treated as empty.
    int x0 = static_cast<int>(std::floor(rect->x)), y0 = static_cast<int>(std::floor(rect->y));
    int x1 = static_cast<int>(std::ceil(rect->xMax())), y1 = static_cast<int>(std::ceil(rect->yMax()));
    SDL_Rect r{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
    if (r.w == 0 || r.h == 0) r = {-1, -1, 1, 1};  // an empty clip hides everything
    SDL_RenderSetClipRect(impl_->r, &r);
}

bool SdlBackend::SaveScreenshot(const std::filesystem::path& file, std::string* error) {
    // Brings shapes that are still buffered into the picture.
    impl_->Flush();
    return SaveRendererPng(impl_->r, file, error);
}

// Reads back what the renderer has been given; shapes still buffered in a backend are not part of
// it, which is why SaveScreenshot flushes first. `error` may be null.
bool SaveRendererPng(SDL_Renderer* renderer, const std::filesystem::path& file, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (!renderer) return fail("no renderer");
    SDL_RenderFlush(renderer);
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0)
        return fail(std::string("cannot read the output size: ") + SDL_GetError());
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surf) return fail(std::string("cannot allocate the screenshot: ") + SDL_GetError());
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, surf->pixels, surf->pitch) != 0) {
        // The message is copied before further SDL calls can replace it.
        std::string why = std::string("cannot read pixels: ") + SDL_GetError();
        SDL_FreeSurface(surf);
        return fail(why);
    }
    // The result is kept so that the surface is freed on success and failure alike.
    int rc = IMG_SavePNG(surf, file.string().c_str());
    SDL_FreeSurface(surf);
    if (rc != 0) return fail("cannot write " + file.string() + ": " + IMG_GetError());
    return true;
}

// The surface is at least 1 x 1, while width() and height() still report the requested values. If
// either creation fails, the renderer stays null and ok() is false.
SoftwareSurface::SoftwareSurface(int width, int height) : width_(width), height_(height) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1), 32, SDL_PIXELFORMAT_RGBA32);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
}

// The renderer draws into the surface, so it has to go first.
SoftwareSurface::~SoftwareSurface() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

Color SoftwareSurface::PixelAt(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return Color::clear();
    // SDL may queue commands; without the flush the pixels could still show an older state.
    if (renderer_) SDL_RenderFlush(renderer_);
    const uint8_t* p = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
    return Color::FromBytes(p[0], p[1], p[2], p[3]);
}

}  // namespace engine
