// A combat battle whose mode also carries the tower modifier systems the
// picked cards feed, with the towers' stat synthesis bound, and helpers that
// read a tower's property parts and send the cards' events.
#pragma once

#include "battle/combat/BACmpt_UpgradeAndCombine.h"
#include "battle/combat/CardGrantSystems.h"
#include "battle/combat/TowerModifierAccumulators.h"
#include "battle/board/ActorCmpt_View.h"
#include "tests/battle/combat/CombatFixture.h"

class ModifierFixture : public CombatFixture {
protected:
    using P = cfg::E_PropertyType;

    void AddModeSystems(engine::GameObject* go) override {
        AddCardEventSystems(go);
    }
    void SetUp() override {
        CombatFixture::SetUp();
        // The combat fixture clears the tower hooks; bind the stat synthesis again.
        BattleCombatInstall::Install();
        log = std::make_unique<BattleLogLines>();
    }
    void TearDown() override {
        log.reset();
        CombatFixture::TearDown();
    }

    static TowerProperty Atk(float a) { return TowerProperty{a, 0.0f, 0.0f, 0.0f}; }
    static float Rate(const BattleActor* u, P p) { return u->propertyCmpt->Entry(p).rateDeltaValue; }
    static float Fixed(const BattleActor* u, P p) { return u->propertyCmpt->Entry(p).fixedDeltaValue; }
    static float Base(const BattleActor* u, P p) { return u->propertyCmpt->Entry(p).baseValue; }
    // A level given without a merge (no level-3 wait, no merge animation).
    static void Gift(BattleActor* u, int level) {
        u->hierarchyCmpt->Gift = true;
        u->hierarchyCmpt->SetHierarchy(level);
        u->hierarchyCmpt->Gift = false;
    }
    void Release(BattleActor* u) { Units()->DestroyBattleActor(u); }

    static BattleSys_TowerNumberEvent* Count() { return BattleSys_TowerNumberEvent::Instance(); }
    static BattleSys_TowerHierarchyNumberEvent* Levels() { return BattleSys_TowerHierarchyNumberEvent::Instance(); }

    std::unique_ptr<BattleLogLines> log;
};
