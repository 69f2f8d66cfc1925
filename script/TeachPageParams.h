// The parameter records of the tutorial's overlay pages (the mask, the tips
// and the drag-tower page), as the page-opening instruction handlers pass
// them; fields in the order the handlers pass them.
#pragma once

#include <string>

#include "engine/core/Math.h"
#include "framework/events/E_GameEvent.h"

struct TeachMaskParam {
    enum class Type { None = 0, Path = 1, Pos = 2 };
    enum class Shape { Rect = 0, Circle = 1 };
    Type type = Type::None;
    engine::Vector3 position{};
    std::string path;
    float width = 0.0f, height = 0.0f;
    bool block = false;
    Shape shape = Shape::Rect;
    float alpha = 75.0f;
    int retryCount = 5;
    float retryInterval = 0.3f;
    float clickCD = 0.0f;
    bool bgBlock = false;
};

struct TeachTipsParam {
    std::string content;  // a language key
    int posIdx = 0;
    bool block = false;
    float alpha = 0.0f;
    float clickCD = 0.0f;
};

struct TeachDragParam {
    std::string startPath;
    CellIndex startPos{};
    CellIndex endPos{};
};
