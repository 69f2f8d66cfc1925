/*
 * Maps layer names to numbers and bit masks and back through one table of 32 names, built on first
 * use. Lookups read that live table, while renaming a slot or restoring the defaults writes to it,
 * so a mask built earlier does not follow a later rename. The published defaults are a separate
 * constant copy that renames never touch.
 */
#include "engine/physics2d/Layers.h"

namespace engine {

namespace {

std::array<std::string, LayerMask::kLayerCount> MakeDefaults() {
    std::array<std::string, LayerMask::kLayerCount> n{};
    // The first slots follow the engine conventions the game's layer enum
    // relies on; the rest are the battle's collision layers.
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[3] = "Player";
    n[4] = "Water";
    n[5] = "UI";
    n[6] = "Ground";
    n[7] = "Enemy";
    n[8] = "NoPhysics";
    n[9] = "Obstacle";
    n[10] = "Leader";
    n[11] = "Monster";
    n[12] = "MonsterDead";
    n[13] = "RagDoll";
    n[14] = "AtkCollider_Player";
    n[15] = "AtkCollider_Monster";
    n[16] = "AtkCollider_All";
    n[17] = "Unit";
    n[18] = "Bullet";
    n[19] = "UnitMove";
    return n;
}

std::array<std::string, LayerMask::kLayerCount>& Names() {
    static std::array<std::string, LayerMask::kLayerCount> names = MakeDefaults();
    return names;
}

}  // namespace

const std::array<std::string, LayerMask::kLayerCount>& LayerMask::DefaultNames() {
    static const std::array<std::string, kLayerCount> defaults = MakeDefaults();
    return defaults;
}

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed slots hold empty strings, so without this check an empty name would match the first
    // of them, slot 20 by default.
    if (name.empty()) return -1;
    const auto& names = Names();
    for (int i = 0; i < kLayerCount; ++i) {
        if (names[i] == name) return i;
    }
    return -1;
}

const std::string& LayerMask::LayerToName(int layer) {
    static const std::string empty;
    if (layer < 0 || layer >= kLayerCount) return empty;
    return Names()[layer];
}

uint32_t LayerMask::MaskOf(int layer) {
    if (layer < 0 || layer >= kLayerCount) return 1u << 31;
    return 1u << layer;
}

uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    // With the default names, Player (3) and Enemy (7) give 0x88; an empty list gives 0.
    for (auto n : names) mask |= MaskOf(NameToLayer(n));
    return mask;
}

void LayerMask::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= kLayerCount) return;
    Names()[layer] = std::move(name);
}

void LayerMask::ResetForTests() { Names() = MakeDefaults(); }

}  // namespace engine
