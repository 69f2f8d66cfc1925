#include "engine/render/Placeholder.h"

#include <array>
#include <cmath>

#include "engine/render/RichText.h"

namespace engine {

const char* ToString(PlaceholderShape s) {
    switch (s) {
        case PlaceholderShape::Circle: return "circle";
        case PlaceholderShape::RoundedSquare: return "rounded-square";
        case PlaceholderShape::Diamond: return "diamond";
        case PlaceholderShape::Hexagon: return "hexagon";
        case PlaceholderShape::Triangle: return "triangle";
        case PlaceholderShape::Star: return "star";
    }
    return "?";
}

uint32_t HashAddress(std::string_view address) {
    uint32_t h = 2166136261u;
    for (unsigned char c : address) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

namespace {

Color FromHsv(float h, float s, float v) {
    float c = v * s;
    float hp = std::fmod(h / 60.0f, 6.0f);
    float x = c * (1 - std::fabs(std::fmod(hp, 2.0f) - 1));
    float r = 0, g = 0, b = 0;
    if (hp < 1) { r = c; g = x; }
    else if (hp < 2) { r = x; g = c; }
    else if (hp < 3) { g = c; b = x; }
    else if (hp < 4) { g = x; b = c; }
    else if (hp < 5) { r = x; b = c; }
    else { r = c; b = x; }
    float m = v - c;
    return {r + m, g + m, b + m, 1.0f};
}

// Signed distance (negative inside) of a point to a convex polygon.
float PolygonDistance(Vector2 p, const std::vector<Vector2>& pts) {
    float d = -1e9f;
    for (size_t i = 0; i < pts.size(); ++i) {
        Vector2 a = pts[i], b = pts[(i + 1) % pts.size()];
        Vector2 e = b - a;
        Vector2 n = Vector2{e.y, -e.x}.normalized();
        d = std::max(d, Vector2::Dot(p - a, n));
    }
    return d;
}

// Shape distance in a unit frame centred at 0 with radius ~1; negative inside.
float ShapeDistance(PlaceholderShape shape, Vector2 p) {
    auto regular = [](int n, float rot) {
        std::vector<Vector2> pts;
        for (int i = 0; i < n; ++i) {
            float a = rot + 2 * kPi * i / n;
            pts.push_back({std::cos(a), std::sin(a)});
        }
        return pts;
    };
    switch (shape) {
        case PlaceholderShape::Circle: return p.magnitude() - 1.0f;
        case PlaceholderShape::RoundedSquare: {
            float r = 0.3f, h = 0.85f - r;
            Vector2 q{std::max(std::fabs(p.x) - h, 0.0f), std::max(std::fabs(p.y) - h, 0.0f)};
            return q.magnitude() - r + std::min(std::max(std::fabs(p.x) - h, std::fabs(p.y) - h), 0.0f);
        }
        case PlaceholderShape::Diamond: return PolygonDistance(p, regular(4, 0));
        case PlaceholderShape::Hexagon: return PolygonDistance(p, regular(6, 0));
        case PlaceholderShape::Triangle: {
            // Point up on screen (screen y grows downwards).
            auto pts = regular(3, -kPi / 2);
            for (auto& v : pts) v.y += 0.2f;
            return PolygonDistance(p, pts);
        }
        case PlaceholderShape::Star: {
            // Union of two triangles: a six-pointed star.
            auto a = regular(3, -kPi / 2), b = regular(3, kPi / 2);
            return std::min(PolygonDistance(p, a), PolygonDistance(p, b));
        }
    }
    return 1.0f;
}

}  // namespace

PlaceholderLook PlaceholderLookFor(std::string_view address) {
    uint32_t h = HashAddress(address);
    PlaceholderLook look;
    look.shape = static_cast<PlaceholderShape>(h % 6);
    float hue = static_cast<float>((h >> 8) % 360);
    float sat = 0.45f + 0.3f * static_cast<float>((h >> 17) % 100) / 100.0f;
    look.fill = FromHsv(hue, sat, 0.85f);
    look.outline = FromHsv(hue, std::min(1.0f, sat + 0.2f), 0.4f);
    float lum = 0.299f * look.fill.r + 0.587f * look.fill.g + 0.114f * look.fill.b;
    look.labelColor = lum > 0.6f ? Color::black() : Color::white();
    std::string_view name = address;
    if (auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) name = name.substr(slash + 1);
    if (auto dot = name.find_last_of('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    std::u32string cps = DecodeUtf8(name);
    if (cps.size() > 10) cps.resize(10);
    look.label = EncodeUtf8(cps);
    return look;
}

std::vector<uint8_t> RasterizePlaceholder(std::string_view address, int width, int height) {
    std::vector<uint8_t> px(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 4, 0);
    if (width <= 0 || height <= 0) return px;
    PlaceholderLook look = PlaceholderLookFor(address);
    float half = 0.5f * std::min(width, height);
    float pixel = 1.0f / half;  // one pixel in unit-frame distance
    float outlineWidth = std::max(2.0f * pixel, 0.06f);
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Vector2 p{(x + 0.5f - width * 0.5f) / half, (y + 0.5f - height * 0.5f) / half};
            p = p * 1.06f;  // margin so the outline is not cut
            float d = ShapeDistance(look.shape, p);
            float coverage = std::clamp(0.5f - d / pixel, 0.0f, 1.0f);
            if (coverage <= 0) continue;
            float inner = std::clamp(0.5f - (d + outlineWidth) / pixel, 0.0f, 1.0f);
            Color c{look.outline.r + (look.fill.r - look.outline.r) * inner,
                    look.outline.g + (look.fill.g - look.outline.g) * inner,
                    look.outline.b + (look.fill.b - look.outline.b) * inner, coverage};
            uint8_t* o = &px[(static_cast<size_t>(y) * width + x) * 4];
            o[0] = byte(c.r); o[1] = byte(c.g); o[2] = byte(c.b); o[3] = byte(c.a);
        }
    }
    return px;
}

}  // namespace engine
