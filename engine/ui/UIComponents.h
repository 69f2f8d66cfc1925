// Registers the UI component types with the component registry, so that
// templates can name them ("RectTransform", "Canvas", "Image", ...).
#pragma once

namespace engine {
void RegisterUIComponents();
}  // namespace engine
