// Shared between the UI's own files; not for game code.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Graphic;
class Canvas;
namespace ui {

struct GraphicEntry {
    Graphic* graphic;
    Canvas* canvas;
    int depth;
    std::optional<Rect> clipScreen;  // masks above it, screen pixels
    bool blocksRaycasts;
    bool interactable;
};

// The path of `target` below `root` ("." for root itself); empty when it is not in root's tree.
std::string PathBelow(const GameObject* root, const GameObject* target);
// The object at a path from PathBelow (or a designer path) below `root`; null when absent.
GameObject* FindBelow(GameObject* root, const std::string& path);

// A clone's reference into its original's tree becomes the same path in its own
// tree (resolved when the clone wakes); references outside stay as they are.
template <class T>
void RemapOnClone(const Component& original, WeakRef<T>& ref, std::string& path) {
    T* target = ref.Get();
    if (!target) return;
    std::string p = PathBelow(original.gameObject(), target->gameObject());
    if (p.empty()) return;
    path = p;
    ref.Reset();
}

// Every drawn graphic in drawing order.
std::vector<GraphicEntry> CollectGraphics();
// Screen rectangle (origin bottom-left) to backend pixels (origin top-left).
Rect ScreenToPixelRect(Rect screen);

}  // namespace ui
}  // namespace engine
