/*
 * Makes the unit library's types known to the engine and to BattleActor. Install registers the
 * physics and render components, then the battle components by name, and last the functions that
 * attach a unit's four components. The first call also adds a reset hook, which returns the hooks,
 * the battle record and the blackboard to a fresh state.
 */
#include "battle/units/BattleUnitsInstall.h"

#include "framework/blackboard/GlobalBlackBoard.h"
#include "battle/units/QXActionComp.h"
#include "battle/units/BACmpt_Property.h"
#include "battle/units/BattleActor.h"
#include "battle/units/BattleSys_Property.h"
#include "battle/units/BattleSys_Unit.h"
#include "battle/units/UnitFsm.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "battle/units/GamePlayDatabase.h"
#include "battle/units/TowerModifierTypes.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/render/Renderers.h"

void BattleUnitsInstall::ResetForTests() {
    BattleUnitsNeighbours::Reset();
    GamePlayDatabase::ResetInstance();
    GlobalBlackBoard::ResetInstance();
}

void BattleUnitsInstall::Install() {
    // The static flag keeps the process to one reset hook however often Install runs; the
    // registrations below are repeated on each call.
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        engine::Engine::AddResetHook("battle_units", [] { BattleUnitsInstall::ResetForTests(); });
    }
    // Unit templates carry colliders and renderers.
    engine::RegisterPhysics2DComponents();
    engine::RegisterRenderComponents();
    using engine::RegisterComponentType;
    RegisterComponentType<BattleActor>("BattleActor");
    RegisterComponentType<BACmpt_Property>("BACmpt_Property");
    RegisterComponentType<ActorCmpt_Battle>("ActorCmpt_Battle");
    RegisterComponentType<QXActionComp>("QXActionComp");
    RegisterComponentType<UnitFsmMgr_cmpt>("UnitFsmMgr_cmpt");
    RegisterComponentType<ActorColliderComp>("ActorColliderComp");
    RegisterComponentType<Collision2DBattleActor>("Collision2DBattleActor");
    RegisterComponentType<BattleSys_Unit>("BattleSys_Unit");
    RegisterComponentType<BattleSys_Property>("BattleSys_Property");
    RegisterComponentType<BattleSys_AddIntensifyBulletEvent>("BattleSys_AddIntensifyBulletEvent");

    using S = E_UnitComponentSlot;
    // Each line ties a slot to a component type and to the BattleActor member that refers to it. A
    // mismatched pair would leave that member unset, and users such as the spawn's level step test
    // propertyCmpt before using it.
    BattleActorComponentSlots::Register(S::BACmpt_Property, &AttachUnitComponent<BACmpt_Property, &BattleActor::propertyCmpt>);
    BattleActorComponentSlots::Register(S::ActorCmpt_Battle, &AttachUnitComponent<ActorCmpt_Battle, &BattleActor::battleCmpt>);
    BattleActorComponentSlots::Register(S::QXActionComp, &AttachUnitComponent<QXActionComp, &BattleActor::actionCmpt>);
    BattleActorComponentSlots::Register(S::UnitFsmMgr_cmpt, &AttachUnitComponent<UnitFsmMgr_cmpt, &BattleActor::fsmMgrCmpt>);
}
