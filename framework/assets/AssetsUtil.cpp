/*
 * Delays showing a sprite on a UI image or world sprite until its load has completed. The public
 * overloads all end in one template, which hides the object, asks the asset module for the address
 * and runs a small setter on arrival. The setter receives the address, not the loaded asset, so
 * the load only decides when the object is shown.
 */
#include "framework/assets/AssetsUtil.h"

#include "engine/render/Renderers.h"
#include "engine/ui/Graphic.h"
#include "framework/assets/GameModule_Asset.h"

namespace {
// Hides the object of `target`, loads the sprite and hands it to `apply`
// while the target still exists; without the asset module the sprite is
// set at once.
template <class T, class Apply>
void LoadInto(T* target, const std::string& iconPath, Apply apply) {
    if (target == nullptr) return;
    target->gameObject()->SetActive(false);
    // The target may be destroyed while the load runs, so the callback holds a weak reference
    // instead of the raw pointer.
    engine::WeakRef<T> weak(target);
    auto arrive = [weak, apply](const std::string& address, std::shared_ptr<SpriteAsset>) {
        T* t = weak.Get();
        if (t == nullptr) return;
        apply(t, address);
        t->gameObject()->SetActive(true);
    };
    if (GameModule_Asset* assets = GameModule_Asset::Instance()) {
        assets->LoadAsset<SpriteAsset>(iconPath, arrive, false);
        return;
    }
    FrameworkLog::Error("[AssetsUtil] SetSprite without the asset module: " + iconPath);
    arrive(iconPath, nullptr);
}
}  // namespace

void AssetsUtil::SetSprite(engine::Image* image, const std::string& iconPath) { SetSprite(image, iconPath, false); }

void AssetsUtil::SetSprite(engine::Image* image, const std::string& iconPath, bool setNativeSize) {
    LoadInto(image, iconPath, [setNativeSize](engine::Image* img, const std::string& address) {
        img->SetSprite(address);
        if (setNativeSize) img->SetNativeSize();
    });
}

void AssetsUtil::SetSprite(engine::SpriteRenderer* spriteRenderer, const std::string& iconPath) {
    LoadInto(spriteRenderer, iconPath,
             [](engine::SpriteRenderer* r, const std::string& address) { r->sprite = address; });
}
