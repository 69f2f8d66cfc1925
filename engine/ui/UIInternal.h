// Shared between the UI's own files; not for game code.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/Math.h"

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

// Every drawn graphic in drawing order.
std::vector<GraphicEntry> CollectGraphics();
// Screen rectangle (origin bottom-left) to backend pixels (origin top-left).
Rect ScreenToPixelRect(Rect screen);

}  // namespace ui
}  // namespace engine
