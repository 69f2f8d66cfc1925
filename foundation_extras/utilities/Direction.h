// Eight-way grid directions with combination operators, and the cell
// positions of a grid laid out from one corner.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "engine/core/Math.h"

namespace QuarnCommon {

enum class E_Direction : int32_t {
    Mid = 0, Right = 1, Left = 2, Up = 4, Down = 8, RightUp = 5, LeftUp = 6, RightDown = 9, LeftDown = 10
};

struct Direction {
    E_Direction dir = E_Direction::Mid;
    engine::Vector2Int offset;

    constexpr Direction() = default;
    constexpr Direction(E_Direction d, engine::Vector2Int o) : dir(d), offset(o) {}

    static const Direction Mid, Left, Right, Down, Up, LeftDown, LeftUp, RightDown, RightUp;
    static const std::array<Direction, 4> Cross;  // Up, Down, Left, Right

    // Equal directions have equal `dir`; the offsets are not compared.
    bool operator==(const Direction& o) const { return dir == o.dir; }
    bool operator!=(const Direction& o) const { return !(*this == o); }
    bool Equals(const Direction& o) const { return *this == o; }
    size_t GetHashCode() const { return std::hash<int32_t>{}(static_cast<int32_t>(dir)); }

    friend Direction operator+(const Direction& a, const Direction& b) {
        return GetDirection(static_cast<E_Direction>(static_cast<int32_t>(a.dir) | static_cast<int32_t>(b.dir)));
    }
    friend Direction operator-(const Direction& a, const Direction& b) {
        return GetDirection(static_cast<E_Direction>(static_cast<int32_t>(a.dir) & ~static_cast<int32_t>(b.dir)));
    }
    // The named direction of that value; Mid for anything else.
    static Direction GetDirection(E_Direction direction);
};

struct RectOffsetInt {
    int left = 0, right = 0, top = 0, bottom = 0;
};

struct VirtualLayoutGrid {
    E_Direction anchoredPosition = E_Direction::LeftUp;
    engine::Vector2 cellSize;
    engine::Vector2 spacing;
    RectOffsetInt padding;
    int fixedColumnCount = 0;
    int fixedRowCount = 0;
};

// Cell centres of a grid growing from `anchoredPosition`: a fixed column
// count fills along x first, else a fixed row count along y first.
struct GridDirection {
    engine::Vector2 interval;
    engine::Vector2 start;
    bool xFirst = true;
    int size = 1;

    void Init(E_Direction anchoredPosition, engine::Vector2 cellSize, engine::Vector2 spacing, RectOffsetInt padding,
              int fixedColumnCount, int fixedRowCount);
    void Init(const VirtualLayoutGrid& grid) {
        Init(grid.anchoredPosition, grid.cellSize, grid.spacing, grid.padding, grid.fixedColumnCount, grid.fixedRowCount);
    }
    engine::Vector2 GetPosition(int index) const;
};

struct GridCorner : GridDirection {};

}  // namespace QuarnCommon
