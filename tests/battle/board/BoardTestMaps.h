// Small hand-built maps for the board tests.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// A map of sizeX x sizeY cells one unit apart, top-left cell at (0, sizeY - 1),
// with one straight road.
inline nlohmann::json SmallMap(int sizeX, int sizeY) {
    // An explicit array keeps BuildRoot's children an empty list, not null, when either size is 0.
    nlohmann::json cells = nlohmann::json::array();
    // Rows run from the top down and cells from left to right. With sizeX 3 and sizeY 2, C0 sits
    // at (0, 1), C3 at (0, 0) and C5 at (2, 0).
    for (int i = 0; i < sizeY; ++i)
        for (int j = 0; j < sizeX; ++j)
            cells.push_back({{"name", "C" + std::to_string(i * sizeX + j)},
                             {"position", {float(j), float(sizeY - 1 - i), 0.0f}},
                             {"components", {{{"type", "Grid"}, {"mode", "Build"}},
                                             {{"type", "BoxCollider2D"}, {"isTrigger", true}, {"size", {1.0, 1.0}}}}},
                             {"children", {{{"name", "Body"}, {"components", {{{"type", "SpriteRenderer"}}}}}}}});
    // GridGroup gets the same sizes the loops used, so its child count is sizeX * sizeY. The road
    // stands at x = -1, one unit left of the first column, and its length of 4 does not depend on
    // sizeY.
    return {{"name", "SmallMap"},
            {"components", {{{"type", "BattleSys_Map"}}}},
            {"children",
             {{{"name", "RoadRoot"},
               {"children",
                {{{"name", "Road0"},
                  {"components", {{{"type", "RoadLine"}}}},
                  {"children", {{{"name", "N0"}, {"position", {-1, 0, 0}}}, {{"name", "N1"}, {"position", {-1, 4, 0}}}}}}}}},
              {{"name", "BuildRoot"}, {"components", {{{"type", "GridGroup"}, {"sizeX", sizeX}, {"sizeY", sizeY}}}},
               {"children", cells}},
              {{"name", "FollowTarget"}, {"position", {1, 1, 0}}},
              {{"name", "PathRoot"}, {"children", {{{"name", "P0"}, {"components", {{{"type", "RoadPathDisplay"}}}}}}}}}}};
}
