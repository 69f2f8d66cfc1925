/*
 * Answers the questions scripts and tutorials ask about the battle, and passes the battle's merge
 * lesson to TeachCombineTower. Install hands out pointers to static objects and sets two callbacks
 * in ScriptGameState. The answers are read from the current game mode, map and units at the moment
 * of the call, so Install may run before a battle exists; without one they give nothing, false or
 * zero.
 */
#include "script/battle/ScriptBattleBinding.h"

#include <algorithm>

#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardCells.h"
#include "battle/flow/GameMode_GamePlay.h"
#include "battle/units/BattleActor.h"
#include "battle/units/BattleSys_Unit.h"
#include "engine/core/GameObject.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/World.h"
#include "framework/ui/UIModule.h"
#include "script/battle/RelicScript.h"
#include "script/ScriptGameState.h"
#include "script/tutorial/TeachModule.h"

bool GameplayTeachBattle::InBattle() const { return GameModeBase<GameMode_GamePlay>::Instance() != nullptr; }

void GameplayTeachBattle::Pause() { GameMode_GamePlay::Pause(); }

void GameplayTeachBattle::Resume() { GameMode_GamePlay::Resume(); }

std::optional<engine::Rect> GameplayTeachBattle::CellRect(CellIndex cell) const {
    if (!InBattle()) return std::nullopt;
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();  // never makes an empty one
    Grid* grid = map ? map->GetGrid(cell) : nullptr;
    engine::BoxCollider2D* box = grid ? grid->box.Get() : nullptr;
    const engine::Camera* cam = engine::Camera::main();
    if (!box || !cam) return std::nullopt;
    const engine::Transform* t = box->transform();
    const engine::Vector3 scale = t->lossyScale();
    const engine::Vector3 p = t->position();
    const engine::Vector2 c{p.x + box->offset().x * scale.x, p.y + box->offset().y * scale.y};
    // The collider's size and offset are local to its transform, so both are scaled to world units
    // before projection.
    const engine::Vector2 half{box->size().x * scale.x / 2, box->size().y * scale.y / 2};
    const engine::Vector2 a = engine::RectTransformUtility::WorldToScreenPoint(cam, {c.x - half.x, c.y - half.y, p.z});
    const engine::Vector2 b = engine::RectTransformUtility::WorldToScreenPoint(cam, {c.x + half.x, c.y + half.y, p.z});
    UIModule* ui = UIModule::Instance();
    engine::Canvas* canvas = ui ? ui->UICanvas() : nullptr;
    float k = canvas ? canvas->scaleFactor() : 1.0f;
    // Written as a negated test so that a NaN scale also falls back to 1, as zero and negative
    // scales do.
    if (!(k > 0.0f)) k = 1.0f;
    // Two opposite corners are projected, and min and abs keep the rectangle upright whichever
    // comes out lower. Corners at x 200 and 300 with a scale of 2 give x0 = 100 and a width of 50.
    const float x0 = std::min(a.x, b.x) / k, y0 = std::min(a.y, b.y) / k;
    return engine::Rect{x0, y0, std::abs(b.x - a.x) / k, std::abs(b.y - a.y) / k};
}

bool TutorialBattleTeach::GameTeach() const { return TeachModule::GameTeach(); }

void TutorialBattleTeach::OnTeachCombine(engine::Vector2Int start, engine::Vector2Int end) {
    TeachCombineTower::start = start;
    TeachCombineTower::end = end;
}

// Cells of the previous level's merge must not carry over into the next one.
void TutorialBattleTeach::OnLevelStart() { TeachCombineTower::Reset(); }

void ScriptBattleBinding::Install() {
    // The doors keep plain pointers, so the three objects are static and outlive any battle.
    static RelicScript relics;
    RelicScriptDoor::Open(&relics);
    static GameplayTeachBattle battle;
    TeachBattle::Bind(&battle);
    static TutorialBattleTeach teach;
    BattleTeach::Bind(&teach);
    ScriptGameState& s = ScriptGameState::Get();
    s.battle = []() -> std::optional<ScriptBattleProgress> {
        GameMode_GamePlay* mode = GameModeBase<GameMode_GamePlay>::Instance();
        // A battle that cannot be played is no battle to the scripts: no
        // lesson starts over its error page.
        if (!mode || mode->DataError()) return std::nullopt;
        return ScriptBattleProgress{mode->passID, mode->realWaveIndex, mode->realGroupIndex};
    };
    s.maxMonsterProgress = []() -> float {
        if (!GameModeBase<GameMode_GamePlay>::Instance()) return 0.0f;
        BattleSys_Unit* units = BattleSys_Unit::Instance();
        if (!units) return 0.0f;
        // The furthest monster counts: units at 3 of 12 and 5 of 10 give 0.5.
        float best = 0.0f;
        for (const BattleActor* u : units->Camp2.allUnits) {
            if (!u || !(u->targetDistance > 0.0f)) continue;  // a road of no length gives no progress
            best = std::max(best, u->moveDistance / u->targetDistance);
        }
        return best;
    };
}
