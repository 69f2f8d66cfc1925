#include "battle/board/BattleBoardInstall.h"

#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/CameraController.h"
#include "battle/board/GearWheel.h"
#include "battle/board/TowerNeighbours.h"
#include "engine/core/Engine.h"
#include "battle/units/BattleUnitsInstall.h"
#include "engine/core/ComponentRegistry.h"

void BattleBoardInstall::Install() {
    BattleUnitsInstall::Install();
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        engine::Engine::AddResetHook("battle_board", [] { TowerNeighbours::Reset(); });
    }
    using engine::RegisterComponentType;
    RegisterComponentType<BattleSys_Map>("BattleSys_Map");
    RegisterComponentType<GridGroup>("GridGroup");
    RegisterComponentType<Grid>("Grid");
    RegisterComponentType<RoadLine>("RoadLine");
    RegisterComponentType<RoadPathDisplay>("RoadPathDisplay");
    RegisterComponentType<BACmpt_Position>("BACmpt_Position");
    RegisterComponentType<CameraController>("CameraController");
    RegisterComponentType<BACmpt_Hierarchy>("BACmpt_Hierarchy");
    RegisterComponentType<Body>("Body");
    RegisterComponentType<BACmptGearWheel>("BACmptGearWheel");
    RegisterComponentType<BattleSys_GearWheel>("BattleSys_GearWheel");
    RegisterComponentType<BaCmpt_ChargeProgess>("BaCmpt_ChargeProgess");
    BattleActorComponentSlots::Register(E_UnitComponentSlot::BACmpt_Hierarchy,
                                        &AttachUnitComponent<BACmpt_Hierarchy, &BattleActor::hierarchyCmpt>);
    BattleActorComponentSlots::Register(E_UnitComponentSlot::BACmptGearWheel,
                                        &AttachUnitComponent<BACmptGearWheel, &BattleActor::gearWheelCmpt>);
    BattleActorComponentSlots::Register(E_UnitComponentSlot::BACmpt_Position,
                                        &AttachUnitComponent<BACmpt_Position, &BattleActor::positionCmpt>);
}
