// Named layers (0..31) of scene objects and colliders, and masks built from
// them. The names are a project setting: the defaults below are the game's,
// and a project can rename any slot. A name the project lacks gives layer -1,
// whose mask is bit 31, as the game expects.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

class LayerMask {
public:
    static constexpr int kLayerCount = 32;

    // Layer number of a name, -1 when no slot has that name (exact match).
    static int NameToLayer(std::string_view name);
    // Name of a layer, empty for an unnamed or out-of-range one.
    static const std::string& LayerToName(int layer);
    // Mask of the named layers; an unknown name adds bit 31 (1 << -1 wraps there).
    static uint32_t GetMask(std::initializer_list<std::string_view> names);
    // 1 << layer for 0..31; bit 31 for a negative layer, like the names above.
    static uint32_t MaskOf(int layer);
    static bool Contains(uint32_t mask, int layer) { return layer >= 0 && layer < 32 && ((mask >> layer) & 1u) != 0; }

    // Project settings. Setting an empty name clears the slot.
    static void SetLayerName(int layer, std::string name);
    // Restores the default names.
    static void ResetForTests();

    // Default names, slot by slot.
    static const std::array<std::string, kLayerCount>& DefaultNames();
};

}  // namespace engine
