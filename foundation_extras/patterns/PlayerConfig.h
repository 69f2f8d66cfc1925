// Team relations and colours of the library's generic game layer.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/Math.h"

namespace Quarn::Game {

enum class E_Relation : int32_t { None = 0, Self = 1, Ally = 2, Friendly = 3, Enemy = 4 };
// LocalPlayer shares its number with P1 and LocalEnemy with P2, so the names compare equal and one
// switch cannot have a case for both.
enum class E_Player : int32_t { P0 = 0, P1 = 1, P2 = 2, LocalPlayer = 1, LocalEnemy = 2 };
enum class E_Team : int32_t { T0 = 0, T1 = 1, T2 = 2 };

class PlayerConfig {
public:
    // The row is the first player and the column the second; the table is symmetric, so the order
    // of the arguments does not matter. Index 0 has no relation to anyone, itself included, and a
    // player paired with itself gives Ally, not Self.
    static constexpr std::array<std::array<E_Relation, 3>, 3> relations{{
        {E_Relation::None, E_Relation::None, E_Relation::None},
        {E_Relation::None, E_Relation::Ally, E_Relation::Enemy},
        {E_Relation::None, E_Relation::Enemy, E_Relation::Ally},
    }};
    static constexpr std::array<E_Team, 3> teams{E_Team::T0, E_Team::T1, E_Team::T2};
    // Indexed by player number: grey for 0, blue for 1 and red for 2.
    static constexpr std::array<engine::Color, 3> colors{
        engine::Color{0.5f, 0.5f, 0.5f, 1.0f}, engine::Color{0.0f, 0.0f, 1.0f, 1.0f}, engine::Color{1.0f, 0.0f, 0.0f, 1.0f}};

    // None when either index is outside 0..2.
    static E_Relation GetRelation(int p1, int p2) {
        if (p1 < 0 || p1 > 2 || p2 < 0 || p2 > 2) return E_Relation::None;
        return relations[p1][p2];
    }
    static E_Relation GetRelation(E_Player p1, E_Player p2) {
        return GetRelation(static_cast<int>(p1), static_cast<int>(p2));
    }
    // An index outside the table gives None and so counts as not an enemy.
    static bool IsEnemy(int p1, int p2) { return GetRelation(p1, p2) == E_Relation::Enemy; }
    // The all-zero colour outside the list.
    static engine::Color GetColor(int player) {
        if (player < 0 || player >= static_cast<int>(colors.size())) return engine::Color{0, 0, 0, 0};
        return colors[player];
    }
};

}  // namespace Quarn::Game
