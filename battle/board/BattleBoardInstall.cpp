/*
 * Wires the board into the battle at start-up. Component types are registered under the names
 * templates use, unit components are tied to slots and to pointer members of BattleActor, and the
 * hooks in the neighbour structs are filled with lambdas that reach the view, the hierarchy and
 * the gear wheel through those members. The lambdas capture nothing, so they hold no unit alive
 * and find the component afresh on each call. Hooks that go through a component pointer test it
 * first, so a unit without the component answers false or 0, or nothing happens.
 */
#include "battle/board/BattleBoardInstall.h"

#include "battle/board/BACmpt_GainTower.h"
#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/BACmpt_Movement.h"
#include "battle/board/BattleSys_GamePrefabPool.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/BattleSys_TowerUpHierarchyView.h"
#include "battle/board/BattleSys_VFX.h"
#include "battle/board/BoardDrag.h"
#include "battle/board/BattleHudInstall.h"
#include "framework/localisation/UILanguageLabel.h"
#include "framework/core/GameInstance.h"
#include "battle/board/BoardNeighbours.h"
#include "battle/board/CameraController.h"
#include "battle/board/ActorCmpt_View.h"
#include "battle/board/ZumaGroupFsm.h"
#include "config/records/GroupConfig.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "battle/board/GearWheel.h"
#include "battle/board/TowerNeighbours.h"
#include "engine/core/Engine.h"
#include "battle/units/BattleUnitsInstall.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/render/Animator.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/ClipAnimation.h"
#include "engine/ui/TweenPlayer.h"

void BattleBoardInstall::Install() {
    // The units layer is installed first, so where it and the code below write the same hook or
    // slot, the board's value is the one that stands.
    BattleUnitsInstall::Install();
    // The flag guards only the reset hook. A second Install() runs everything below again and
    // assigns the same lambdas to the same hooks.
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
    // The movement component unit templates may carry (no code adds it).
    RegisterComponentType<BACmpt_Movement>("BACmpt_Movement");
    RegisterComponentType<CameraController>("CameraController");
    RegisterComponentType<BACmpt_Hierarchy>("BACmpt_Hierarchy");
    RegisterComponentType<Body>("Body");
    RegisterComponentType<BACmptGearWheel>("BACmptGearWheel");
    RegisterComponentType<BattleSys_GearWheel>("BattleSys_GearWheel");
    RegisterComponentType<BaCmpt_ChargeProgess>("BaCmpt_ChargeProgess");
    // The template pools are a start-up module of the game instance (slot 9).
    RegisterComponentType<BattleSys_GamePrefabPool>("BattleSys_GamePrefabPool");
    // The index counts from 0, so 8 is the ninth slot. The name is the one the type was registered
    // under just above; change both together.
    GameInstance::SetStartupModule<BattleSys_GamePrefabPool>(8, "BattleSys_GamePrefabPool");
    // A slot pairs an enum value with a function instantiated for one component class and one
    // BattleActor member. The hooks below read these members, so a component moved to another
    // member needs its hooks changed too.
    BattleActorComponentSlots::Register(E_UnitComponentSlot::BACmpt_Hierarchy,
                                        &AttachUnitComponent<BACmpt_Hierarchy, &BattleActor::hierarchyCmpt>);
    BattleActorComponentSlots::Register(E_UnitComponentSlot::BACmptGearWheel,
                                        &AttachUnitComponent<BACmptGearWheel, &BattleActor::gearWheelCmpt>);
    BattleActorComponentSlots::Register(E_UnitComponentSlot::BACmpt_Position,
                                        &AttachUnitComponent<BACmpt_Position, &BattleActor::positionCmpt>);
    // The unit view, its pooled effects and the merge hints.
    engine::RegisterAnimatorComponent();
    // The bubble's clips, the merge hints' and effects' tweens.
    RegisterComponentType<engine::ClipAnimation>("ClipAnimation");
    RegisterComponentType<engine::TweenPlayer>("TweenPlayer");
    LocalisationStartup::RegisterComponents();  // the bubble's and the hints' language labels
    RegisterComponentType<BACmpt_GainTower>("BACmpt_GainTower");
    BattleActorComponentSlots::Register(E_UnitComponentSlot::BACmpt_GainTower,
                                        &AttachUnitComponent<BACmpt_GainTower, &BattleActor::gainTowerCmpt>);
    RegisterComponentType<ActorCmpt_View>("ActorCmpt_View");
    RegisterComponentType<ActorCmpt_VFX>("ActorCmpt_VFX");
    RegisterComponentType<Actor_VFX>("Actor_VFX");
    RegisterComponentType<BattleSys_VFX>("BattleSys_VFX");
    RegisterComponentType<BattleSys_TowerUpHierarchyView>("BattleSys_TowerUpHierarchyView");
    BattleActorComponentSlots::Register(E_UnitComponentSlot::ActorCmpt_View,
                                        &AttachUnitComponent<ActorCmpt_View, &BattleActor::viewCmpt>);
    BattleActorComponentSlots::Register(E_UnitComponentSlot::ActorCmpt_VFX,
                                        &AttachUnitComponent<ActorCmpt_VFX, &BattleActor::vfxCmpt>);
    // The board's touch surface.
    RegisterComponentType<Ground>("Ground");
    // Price, lifetime, health displays and pop-up numbers.
    BattleHudInstall::Install();
    // The view's flags, as the registry and the board read them.
    auto& n = BattleUnitsNeighbours::Get();
    n.hasView = [](const BattleActor& u) { return u.viewCmpt != nullptr; };
    // The flags live on the view component, so a unit without a view counts as no obstacle, no
    // source wheel and no source axis, the same answer as a view whose flag is off.
    n.isObstacle = [](const BattleActor& u) { return u.viewCmpt && u.viewCmpt->IsObstacle; };
    n.isSourceWheel = [](const BattleActor& u) { return u.viewCmpt && u.viewCmpt->IsSourceWheel; };
    n.isSourceAxis = [](const BattleActor& u) { return u.viewCmpt && u.viewCmpt->IsSourceAxis; };
    // The same test is bound again for the towers further down (tn.isAD). Keep the two alike, or
    // the map and the towers will disagree about a unit.
    BattleSys_Map::isAD = [](const BattleActor& u) { return u.viewCmpt && u.viewCmpt->IsAD(); };
    // What the units and the tower parts play on the view.
    n.getScaleByLevel = [](const BattleActor&, int level) { return ActorCmpt_View::GetScaleByLevel(level); };
    n.setScale = [](BattleActor& u, float scale) {
        if (u.viewCmpt) u.viewCmpt->SetScale(scale);
    };
    n.playMergeAnim = [](BattleActor& u) {
        if (u.viewCmpt) u.viewCmpt->PlayMergeAnim();
    };
    n.playBeHitAnimation = [](BattleActor& u) {
        if (u.viewCmpt) u.viewCmpt->PlayBeHitAnimation();
    };
    // One hook starts two things on the view, the feedback tween and then the death animation.
    // Without a view neither plays.
    n.playDeath = [](BattleActor& u) {
        if (!u.viewCmpt) return;
        u.viewCmpt->PlayDeathFeedBackTween();
        u.viewCmpt->PlayDeathAnimation();
    };
    auto& tn = TowerNeighbours::Get();
    tn.playCombineAnimation = [](BattleActor& u) {
        if (u.viewCmpt) u.viewCmpt->PlayCombineAnimation();
    };
    tn.playBirthAnimation = [](BattleActor& u) {
        if (u.viewCmpt) u.viewCmpt->PlayBirthAnimation();
    };
    tn.playAttackAnimation = [](BattleActor& u) {
        if (u.viewCmpt) u.viewCmpt->PlayAttackAnimation();
    };
    tn.isAD = [](const BattleActor& u) { return u.viewCmpt && u.viewCmpt->IsAD(); };
    // The merge level and gear role the spawn helpers and the battle set.
    auto& b = BoardNeighbours::Get();
    // Level 0 stands for a unit that has no hierarchy component.
    b.preHierarchy = [](const BattleActor& u) { return u.hierarchyCmpt ? u.hierarchyCmpt->Hierarchy() : 0; };
    b.setHierarchy = [](BattleActor& u, int level, bool gift) {
        BACmpt_Hierarchy* h = u.hierarchyCmpt;
        if (!h) return;
        // Gift is raised only around the SetHierarchy call, so whatever runs inside that call can
        // see that the level is a gift. It has to be set before the level, since setting it
        // afterwards would be too late for that code.
        if (gift) h->Gift = true;
        h->SetHierarchy(level);
        // Lowered again so that a later, ordinary level change on the same unit is not taken for a
        // gift. A call with gift false leaves the flag as it found it.
        if (gift) h->Gift = false;
    };
    b.setGearWheelMode = [](BattleActor& u, E_GearWhellMode mode) {
        if (u.gearWheelCmpt) u.gearWheelCmpt->SetMode(mode);
    };
    // Monster chains: installed on a new head; pulled back by the registry's
    // removal of all monsters and the developer console.
    b.startZuma = [](BattleActor& head, const cfg::GroupConfig& g) {
        ZumaUtils::StartZuma(head, g.Path, g.ZumaMonsterList, g.ZumaNumberList, g.Interval);
    };
    // This one is bound on the units' hooks, unlike startZuma on the board's, since the registry
    // that pulls chains back belongs to the units layer.
    n.resetZuma = [](BattleActor& head, float rate) { ZumaUtils::ResetZuma(head, rate); };
    // The battle's sorting layers, bottom up: the board, the units, bullets and effects.
    for (const char* layer : {"BackGround", "Unit", "Bullet", "Effect"}) engine::SortingLayers::Instance().Add(layer);
}
