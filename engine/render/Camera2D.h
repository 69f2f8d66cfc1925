// An orthographic camera looking down -z at the x/y plane.
//
// Coordinate spaces:
//  - world: game units, y up;
//  - viewport: 0..1 over the camera's viewport, origin bottom-left;
//  - screen: pixels of the whole output, origin bottom-left (as game code
//    expects from pointer positions);
//  - pixel: what backends draw in, origin top-left, y down.
// Shake adds a decaying offset to the drawn position, never to `position`.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

class Camera2D {
public:
    Vector3 position{0, 0, -10};
    float orthographicSize = 5.0f;   // half the viewport's height in world units
    Rect viewport{0, 0, 1, 1};       // normalised, origin bottom-left
    Color backgroundColor = Color::FromBytes(49, 77, 121);

    void SetScreenSize(int width, int height);
    Vector2Int ScreenSize() const { return {screenWidth_, screenHeight_}; }
    float aspect() const;
    // Pixels of output per world unit.
    float PixelsPerUnit() const;
    // The camera's viewport in screen pixels (origin bottom-left).
    Rect PixelRect() const;

    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewportPoint) const;
    // z of the result is the distance in front of the camera, as engines give it.
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // z of the argument is the distance in front of the camera.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;

    // Backend pixel space (top-left origin), shake included.
    Vector2 WorldToPixel(Vector2 world) const;
    Vector2 PixelToWorld(Vector2 pixel) const;
    static Vector2 ScreenToPixel(Vector2 screen, int screenHeight) { return {screen.x, screenHeight - screen.y}; }
    static Vector2 PixelToScreen(Vector2 pixel, int screenHeight) { return {pixel.x, screenHeight - pixel.y}; }

    // UI conversions for a canvas drawn with `scaleFactor` pixels per canvas unit
    // (screen-overlay canvases): canvas units, origin bottom-left.
    static Vector2 ScreenToCanvasPoint(Vector2 screen, float scaleFactor);
    static Vector2 CanvasToScreenPoint(Vector2 canvas, float scaleFactor);
    Vector2 WorldToCanvasPoint(Vector3 world, float scaleFactor) const;
    Vector3 CanvasToWorldPoint(Vector2 canvas, float scaleFactor) const;

    // Shakes the drawn view for `duration` seconds: `vibrato` direction changes
    // per second, each within `randomness` degrees of the reverse of the
    // previous one, fading to zero when `fadeOut`. Directions come from a
    // hash of `seed`, so a shake looks the same on every run.
    void Shake(float duration, float strength, int vibrato = 10, float randomness = 90.0f, bool fadeOut = true,
               uint32_t seed = 1);
    void StopShake();
    // Advances the shake; the frame loop calls this with unscaled delta time.
    void Update(float deltaTime);
    bool IsShaking() const { return shakeTime_ < shakeDuration_; }
    Vector2 ShakeOffset() const { return shakeOffset_; }

private:
    Vector2 ViewCenter() const { return Vector2{position.x, position.y} + shakeOffset_; }
    Vector2 TargetAt(int k) const;

    int screenWidth_ = 1080;
    int screenHeight_ = 1920;
    float shakeDuration_ = 0, shakeTime_ = 0, shakeStrength_ = 0, shakeRandomness_ = 90;
    int shakeSteps_ = 0;
    bool shakeFade_ = true;
    uint32_t shakeSeed_ = 1;
    Vector2 shakeOffset_;
};

}  // namespace engine
