/*
 * Turns each backend call except EndFrame into one line of text in lines_, with measures passed
 * through FormatNumber and strings through Quote. BeginFrame drops the lines of the frame before
 * and writes a header line, the draw calls append to it, and EndFrame raises the frame number. The
 * lines stay readable after EndFrame until the next BeginFrame or ClearRecord. Changing the
 * wording or the order of fields here makes stored records differ.
 */
#include "engine/render/HeadlessBackend.h"

#include <cmath>
#include <cstdio>

namespace engine {

std::string FormatNumber(float v) {
    // Spelled out here because printf's text for these values can vary by platform, for example in
    // the sign of a NaN.
    if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf");
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    std::string s = buf;
    // A value such as -0.001 rounds to "-0.00"; without this it would differ from a true zero in
    // the record.
    if (s == "-0.00") s = "0.00";
    return s;
}

namespace {
std::string P(Vector2 v) { return "(" + FormatNumber(v.x) + "," + FormatNumber(v.y) + ")"; }
std::string R(Rect r) {
    return "(" + FormatNumber(r.x) + "," + FormatNumber(r.y) + "," + FormatNumber(r.width) + "," +
           FormatNumber(r.height) + ")";
}
std::string Quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        // A raw line break would split one call over two lines; escaping the quote and the
        // backslash keeps the end of the string clear.
        if (c == '\n') out += "\\n";
        else if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out + "\"";
}
}  // namespace

std::string HeadlessBackend::Record() const {
    std::string out;
    for (const auto& l : lines_) out += l + "\n";
    return out;
}

void HeadlessBackend::BeginFrame(Color clear) {
    lines_.clear();
    // The number counts frames already ended, so the first header says frame 0.
    lines_.push_back("frame " + std::to_string(frames_) + " size=" + std::to_string(size_.x) + "x" +
                     std::to_string(size_.y) + " clear=" + ColorToHex(clear));
}

void HeadlessBackend::EndFrame() { ++frames_; }

void HeadlessBackend::FillCircle(Vector2 c, float r, Color color) {
    lines_.push_back("circle c=" + P(c) + " r=" + FormatNumber(r) + " color=" + ColorToHex(color));
}
void HeadlessBackend::StrokeCircle(Vector2 c, float r, float w, Color color) {
    lines_.push_back("ring c=" + P(c) + " r=" + FormatNumber(r) + " w=" + FormatNumber(w) +
                     " color=" + ColorToHex(color));
}
void HeadlessBackend::FillRoundedRect(Rect rect, float radius, Color color) {
    lines_.push_back("rrect " + R(rect) + " radius=" + FormatNumber(radius) + " color=" + ColorToHex(color));
}
void HeadlessBackend::StrokeRoundedRect(Rect rect, float radius, float w, Color color) {
    lines_.push_back("rrect-outline " + R(rect) + " radius=" + FormatNumber(radius) + " w=" + FormatNumber(w) +
                     " color=" + ColorToHex(color));
}
void HeadlessBackend::DrawLine(Vector2 a, Vector2 b, float w, Color color) {
    lines_.push_back("line " + P(a) + "-" + P(b) + " w=" + FormatNumber(w) + " color=" + ColorToHex(color));
}
void HeadlessBackend::FillPolygon(std::span<const Vector2> pts, Color color) {
    std::string l = "polygon n=" + std::to_string(pts.size());
    for (auto p : pts) l += " " + P(p);
    lines_.push_back(l + " color=" + ColorToHex(color));
}
void HeadlessBackend::DrawSprite(const SpriteDraw& s) {
    std::string l = "sprite " + Quote(s.address) + " " + R(s.dest);
    // Optional parts appear only when they differ from the plain case, so a pivot change on an
    // unrotated sprite leaves the line the same.
    if (s.rotation != 0) l += " rot=" + FormatNumber(s.rotation) + " pivot=" + P(s.pivot);
    if (s.flipX) l += " flipX";
    if (s.flipY) l += " flipY";
    lines_.push_back(l + " tint=" + ColorToHex(s.tint));
}
void HeadlessBackend::DrawMesh(std::string_view address, std::span<const Vertex> v, std::span<const int> idx) {
    // Indices are recorded by count alone, while the vertices follow in full.
    std::string l = "mesh " + Quote(address) + " v=" + std::to_string(v.size()) + " i=" + std::to_string(idx.size());
    for (const auto& x : v) l += " [" + P(x.position) + " uv" + P(x.uv) + " " + ColorToHex(x.color) + "]";
    lines_.push_back(l);
}
void HeadlessBackend::DrawText(std::string_view text, Rect box, const TextStyle& st) {
    lines_.push_back("text " + Quote(text) + " " + R(box) + " size=" + FormatNumber(st.fontSize) +
                     " color=" + ColorToHex(st.color) + " anchor=" + ToString(st.anchor) +
                     " face=" + ToString(st.face) + (st.bold ? " bold" : "") + (st.wrap ? "" : " nowrap"));
}
void HeadlessBackend::SetClip(std::optional<Rect> rect) {
    lines_.push_back(rect ? "clip " + R(*rect) : std::string("clip none"));
}

}  // namespace engine
