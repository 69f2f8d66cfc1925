#include "battle/flow/BattleTeach.h"

#include <string>

#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/BattleSpawn.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardCells.h"
#include "battle/units/BattleActor.h"
#include "config/records/UnitConfig.h"
#include "engine/core/GameObject.h"
#include "foundation/LogSystem.h"

using engine::Vector2Int;

namespace {

// The free tower's cell: the first free build cell of the four beside the
// merged tower, in the board's neighbour order (up, down, left, right).
Grid* FreeCellBeside(BattleSys_Map& map, Vector2Int at) {
    const Vector2Int order[] = {{at.x, at.y + 1}, {at.x, at.y - 1}, {at.x - 1, at.y}, {at.x + 1, at.y}};
    for (Vector2Int i : order) {
        if (!map.ValidIndex(i)) continue;
        Grid* g = map.GetGrid(i);
        if (g && g->Mode() == E_GridMode::Build && !g->Battle()) return g;
    }
    return nullptr;
}

}  // namespace

bool BattleTeach::ShowPauseButton(int32_t passId, int32_t pauseTeachState) { return passId != 1 || pauseTeachState >= 100; }

void BattleTeach::LevelStarted() {
    s_giftGiven = false;
    if (s_teach) s_teach->OnLevelStart();
}

void BattleTeach::OnMerged(BattleActor& tower) {
    if (s_giftGiven || !GameTeach()) return;
    BACmpt_Hierarchy* h = tower.hierarchyCmpt;
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    if (!h || !tower.positionCmpt || !tower.config || !map) return;
    // Level 3 and above is the fourth-merge choice: no free partner for it.
    const int level = h->preHierarchy;
    if (level < 1 || level > 2) return;
    const Vector2Int start = tower.positionCmpt->Index;
    Grid* g = FreeCellBeside(*map, start);
    if (!g) return;
    s_giftGiven = true;
    const Vector2Int end = g->index;
    // Reserved at once, like a card drop: nothing else takes the cell while
    // the free tower loads.
    g->SetMode(E_GridMode::Reserve);
    const std::string key = tower.config->Key;
    BattleUtil::SpawnTower(
        g, tower.config->Id,
        [start, end, level, key](BattleActorUnit u) {
            BattleActor* gift = u.Actor();
            if (!gift) return;
            if (BACmpt_Hierarchy* gh = gift->hierarchyCmpt) {
                gh->Gift = true;
                gh->SetHierarchy(level);
                gh->Gift = false;
            }
            LogUtil::Info("[BattleTeach] free " + key + " at level " + std::to_string(level) + " on cell " +
                          std::to_string(end.x) + "," + std::to_string(end.y) + " beside " + std::to_string(start.x) +
                          "," + std::to_string(start.y));
            // The lesson drags the free tower onto the merged one, so the
            // merge stays on the cell the player chose (beside the wheel in
            // level 1); the other way round it would land diagonal to it.
            if (s_teach) s_teach->OnTeachCombine(end, start);
        },
        "teach_get_tower", 0, level + 1);
}
