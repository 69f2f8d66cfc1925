/*
 * Converts points between world, viewport, screen, pixel and canvas space, and moves the drawn
 * view while a shake runs. World and screen conversions go through viewport space, with PixelRect
 * for the output side and ViewCenter for the world side. ViewCenter includes the shake offset, so
 * during a shake both directions agree with what is drawn. Shake sets a shake up, and Update must
 * then run each frame to move the offset and end it.
 */
#include "engine/render/Camera2D.h"

#include <cmath>

namespace engine {

void Camera2D::SetScreenSize(int width, int height) {
    screenWidth_ = std::max(width, 1);
    screenHeight_ = std::max(height, 1);
}

Rect Camera2D::PixelRect() const {
    return {viewport.x * screenWidth_, viewport.y * screenHeight_, viewport.width * screenWidth_,
            viewport.height * screenHeight_};
}

float Camera2D::aspect() const {
    Rect r = PixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

float Camera2D::PixelsPerUnit() const {
    // The default size of 5 spans 10 units, so a full viewport 1920 pixels high gives 192.
    return orthographicSize > 0 ? PixelRect().height / (2.0f * orthographicSize) : 1.0f;
}

Vector3 Camera2D::WorldToViewportPoint(Vector3 world) const {
    Vector2 c = ViewCenter();
    float halfH = orthographicSize, halfW = orthographicSize * aspect();
    return {(world.x - c.x) / (2 * halfW) + 0.5f, (world.y - c.y) / (2 * halfH) + 0.5f, world.z - position.z};
}

Vector3 Camera2D::ViewportToWorldPoint(Vector3 v) const {
    Vector2 c = ViewCenter();
    float halfH = orthographicSize, halfW = orthographicSize * aspect();
    return {c.x + (v.x - 0.5f) * 2 * halfW, c.y + (v.y - 0.5f) * 2 * halfH, position.z + v.z};
}

Vector3 Camera2D::WorldToScreenPoint(Vector3 world) const {
    Vector3 v = WorldToViewportPoint(world);
    Rect r = PixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera2D::ScreenToWorldPoint(Vector3 s) const {
    Rect r = PixelRect();
    // An empty viewport side maps to 0, its left or bottom edge, instead of dividing by zero.
    Vector3 v{r.width > 0 ? (s.x - r.x) / r.width : 0.0f, r.height > 0 ? (s.y - r.y) / r.height : 0.0f, s.z};
    return ViewportToWorldPoint(v);
}

Vector2 Camera2D::WorldToPixel(Vector2 world) const {
    Vector3 s = WorldToScreenPoint(world);
    return ScreenToPixel({s.x, s.y}, screenHeight_);
}

Vector2 Camera2D::PixelToWorld(Vector2 pixel) const {
    Vector2 s = PixelToScreen(pixel, screenHeight_);
    return ScreenToWorldPoint({s.x, s.y, 0}).xy();
}

Vector2 Camera2D::ScreenToCanvasPoint(Vector2 screen, float scaleFactor) {
    return scaleFactor > 0 ? screen / scaleFactor : screen;
}

Vector2 Camera2D::CanvasToScreenPoint(Vector2 canvas, float scaleFactor) { return canvas * scaleFactor; }

Vector2 Camera2D::WorldToCanvasPoint(Vector3 world, float scaleFactor) const {
    Vector3 s = WorldToScreenPoint(world);
    return ScreenToCanvasPoint({s.x, s.y}, scaleFactor);
}

Vector3 Camera2D::CanvasToWorldPoint(Vector2 canvas, float scaleFactor) const {
    Vector2 s = CanvasToScreenPoint(canvas, scaleFactor);
    // ScreenToWorldPoint adds position.z back, so the result lies on the plane z = 0.
    return ScreenToWorldPoint({s.x, s.y, -position.z});
}

void Camera2D::Shake(float duration, float strength, int vibrato, float randomness, bool fadeOut, uint32_t seed) {
    // Written as a negation so that a NaN duration is refused along with zero and negative ones.
    if (!(duration > 0) || !std::isfinite(duration) || !std::isfinite(strength)) {
        StopShake();
        return;
    }
    shakeDuration_ = duration;
    shakeTime_ = 0;
    shakeStrength_ = strength;
    shakeRandomness_ = std::clamp(randomness, 0.0f, 180.0f);
    // TargetAt is zero at step 0 and at the last step, so fewer than 2 steps would show no
    // movement: 10 per second for 0.1 s gives 1, raised to 2.
    shakeSteps_ = std::max(2, static_cast<int>(std::max(vibrato, 1) * duration));
    shakeFade_ = fadeOut;
    shakeSeed_ = seed;
    shakeOffset_ = {};
}

void Camera2D::StopShake() {
    shakeDuration_ = shakeTime_ = 0;
    shakeOffset_ = {};
}

Vector2 Camera2D::TargetAt(int k) const {
    if (k <= 0 || k >= shakeSteps_) return {};
    // Direction k: reverse of direction k-1, turned by up to `randomness` degrees.
    float angle = 0;
    // Each direction builds on the one before, so the chain is replayed from step 1 and nothing is
    // stored between calls. u lies in [-1, 1), and the first direction may point anywhere.
    for (int i = 1; i <= k; ++i) {
        uint32_t h = (shakeSeed_ * 2654435761u) ^ (static_cast<uint32_t>(i) * 2246822519u);
        h ^= h >> 15;
        h *= 2654435761u;
        h ^= h >> 13;
        float u = static_cast<float>(h % 10000) / 10000.0f * 2.0f - 1.0f;
        angle = (i == 1 ? u * 180.0f : angle + 180.0f + u * shakeRandomness_);
    }
    // With 5 steps, step 1 has 0.8 of the strength and step 4 has 0.2.
    float fade = shakeFade_ ? 1.0f - static_cast<float>(k) / shakeSteps_ : 1.0f;
    float a = angle * kDeg2Rad;
    return Vector2{std::cos(a), std::sin(a)} * (shakeStrength_ * fade);
}

void Camera2D::Update(float deltaTime) {
    if (!IsShaking()) return;
    shakeTime_ += std::max(deltaTime, 0.0f);
    if (shakeTime_ >= shakeDuration_) {
        StopShake();
        return;
    }
    // 0.15 s into a 0.5 s shake of 5 steps gives f = 1.5, halfway between targets 1 and 2.
    float f = shakeTime_ / shakeDuration_ * shakeSteps_;
    int k = static_cast<int>(f);
    float t = f - k;
    shakeOffset_ = Vector2::Lerp(TargetAt(k), TargetAt(k + 1), t);
}

}  // namespace engine
