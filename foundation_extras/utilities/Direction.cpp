/*
 * Defines the direction constants and the arithmetic that turns a cell index into a position. Init
 * must run first: it reduces anchor, sizes, padding and fixed count to a start point, a signed
 * step and a line length, and GetPosition reads only those.
 */
#include "foundation_extras/utilities/Direction.h"

namespace QuarnCommon {

const Direction Direction::Mid{E_Direction::Mid, {0, 0}};
const Direction Direction::Left{E_Direction::Left, {-1, 0}};
const Direction Direction::Right{E_Direction::Right, {1, 0}};
const Direction Direction::Down{E_Direction::Down, {0, -1}};
const Direction Direction::Up{E_Direction::Up, {0, 1}};
const Direction Direction::LeftDown{E_Direction::LeftDown, {-1, -1}};
const Direction Direction::LeftUp{E_Direction::LeftUp, {-1, 1}};
const Direction Direction::RightDown{E_Direction::RightDown, {1, -1}};
const Direction Direction::RightUp{E_Direction::RightUp, {1, 1}};
// Copies four of the constants above, so it must stay below them: objects in one file are
// initialised from top to bottom.
const std::array<Direction, 4> Direction::Cross{Direction::Up, Direction::Down, Direction::Left, Direction::Right};

Direction Direction::GetDirection(E_Direction direction) {
    switch (direction) {
        case E_Direction::Left: return Left;
        case E_Direction::Right: return Right;
        case E_Direction::Down: return Down;
        case E_Direction::Up: return Up;
        case E_Direction::LeftDown: return LeftDown;
        case E_Direction::LeftUp: return LeftUp;
        case E_Direction::RightDown: return RightDown;
        case E_Direction::RightUp: return RightUp;
        // Combinations without a name land here: Left + Right is 2 | 1 = 3 and gives Mid, while
        // Left + Up is 2 | 4 = 6, LeftUp.
        default: return Mid;
    }
}

void GridDirection::Init(E_Direction anchoredPosition, engine::Vector2 cellSize, engine::Vector2 spacing,
                         RectOffsetInt padding, int fixedColumnCount, int fixedRowCount) {
    interval = cellSize + spacing;
    start = cellSize * 0.5f;
    switch (anchoredPosition) {
        case E_Direction::RightUp:
            interval = {-interval.x, -interval.y};
            start += engine::Vector2{static_cast<float>(-padding.right), static_cast<float>(-padding.top)};
            break;
        case E_Direction::LeftUp:
            interval.y = -interval.y;
            start += engine::Vector2{static_cast<float>(padding.left), static_cast<float>(-padding.top)};
            break;
        case E_Direction::RightDown:
            interval.x = -interval.x;
            start += engine::Vector2{static_cast<float>(-padding.right), static_cast<float>(padding.bottom)};
            break;
        case E_Direction::LeftDown:
            start += engine::Vector2{static_cast<float>(padding.left), static_cast<float>(padding.bottom)};
            break;
        default:
            start = {0.0f, 0.0f};
            break;
    }
    // A positive column count wins over a row count; with neither, each line holds one cell and
    // the index runs along y. `size` is thus at least 1, which the division in GetPosition needs.
    if (fixedColumnCount > 0) {
        xFirst = true;
        size = fixedColumnCount;
    } else if (fixedRowCount > 0) {
        xFirst = false;
        size = fixedRowCount;
    } else {
        xFirst = true;
        size = 1;
    }
}

engine::Vector2 GridDirection::GetPosition(int index) const {
    // Index 7 with size 3 gives a = 1 and b = 2: column 1, row 2 when x fills first, otherwise
    // column 2, row 1.
    const int a = index % size, b = index / size;
    const int column = xFirst ? a : b;
    const int row = xFirst ? b : a;
    return {start.x + interval.x * static_cast<float>(column), start.y + interval.y * static_cast<float>(row)};
}

}  // namespace QuarnCommon
