#include "battle/board/BattleBoardInstall.h"

#include "battle/board/BattleSys_Map.h"
#include "battle/board/CameraController.h"
#include "battle/units/BattleUnitsInstall.h"
#include "engine/core/ComponentRegistry.h"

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
}
