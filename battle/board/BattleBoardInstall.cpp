#include "battle/board/BattleBoardInstall.h"

#include "battle/board/BattleSys_Map.h"
#include "battle/board/CameraController.h"
#include "battle/board/UnitViewStandIn.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "battle/units/BattleUnitsInstall.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/render/RenderTypes.h"

void BattleBoardInstall::Install() {
    BattleUnitsInstall::Install();
    using engine::RegisterComponentType;
    RegisterComponentType<BattleSys_Map>("BattleSys_Map");
    RegisterComponentType<GridGroup>("GridGroup");
    RegisterComponentType<Grid>("Grid");
    RegisterComponentType<RoadLine>("RoadLine");
    RegisterComponentType<RoadPathDisplay>("RoadPathDisplay");
    RegisterComponentType<BACmpt_Position>("BACmpt_Position");
    RegisterComponentType<CameraController>("CameraController");
    BattleActorComponentSlots::Register(E_UnitComponentSlot::BACmpt_Position,
                                        &AttachUnitComponent<BACmpt_Position, &BattleActor::positionCmpt>);
    RegisterComponentType<ActorCmpt_View>("ActorCmpt_View");
    BattleActorComponentSlots::Register(E_UnitComponentSlot::ActorCmpt_View,
                                        &AttachUnitComponent<ActorCmpt_View, &BattleActor::viewCmpt>);
    // The view's flags, as the registry and the board read them.
    auto& n = BattleUnitsNeighbours::Get();
    n.hasView = [](const BattleActor& u) { return u.viewCmpt != nullptr; };
    n.isObstacle = [](const BattleActor& u) { return u.viewCmpt && u.viewCmpt->IsObstacle; };
    n.isSourceWheel = [](const BattleActor& u) { return u.viewCmpt && u.viewCmpt->IsSourceWheel; };
    n.isSourceAxis = [](const BattleActor& u) { return u.viewCmpt && u.viewCmpt->IsSourceAxis; };
    BattleSys_Map::isAD = [](const BattleActor& u) { return u.viewCmpt && u.viewCmpt->IsAD(); };
    // The battle's sorting layers, bottom up: the board, the units, bullets and effects.
    for (const char* layer : {"BackGround", "Unit", "Bullet", "Effect"}) engine::SortingLayers::Instance().Add(layer);
}
