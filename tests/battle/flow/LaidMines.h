// The mines lying on the board: the live bullets of the mine row.
#pragma once

#include <vector>

#include "battle/combat/BulletActor.h"
#include "battle/flow/UIDragTool.h"
#include "config/records/BulletConfigX.h"
#include "framework/core/World.h"

inline std::vector<BulletActor*> LaidMines() {
    std::vector<BulletActor*> out;
    for (Actor* a : World::Current()->AllActiveActors())
        if (auto* b = dynamic_cast<BulletActor*>(a); b && b->BulletConfig() && b->BulletConfig()->Id == UIDragTool::kMineRow)
            out.push_back(b);
    return out;
}
