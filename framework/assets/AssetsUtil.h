// Puts a sprite loaded by address into a UI image or a world sprite: the
// object is hidden while the sprite loads and shown again when it arrives.
// Each load that arrives sets its sprite, so of two quick calls on one image
// the one whose sprite arrives last is shown. A sprite that fails to load
// leaves the object hidden; an object destroyed meanwhile is left alone.
#pragma once

#include <string>

namespace engine {
class Image;
class SpriteRenderer;
}  // namespace engine

class AssetsUtil {
public:
    static void SetSprite(engine::Image* image, const std::string& iconPath);
    // With setNativeSize the image takes the sprite's own size when it arrives.
    static void SetSprite(engine::Image* image, const std::string& iconPath, bool setNativeSize);
    static void SetSprite(engine::SpriteRenderer* spriteRenderer, const std::string& iconPath);
};
