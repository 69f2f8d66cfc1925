/*
 * Connects the battle to the engine and to the modules around it: it registers component types by
 * name, fills in callbacks, and supplies two adapters through which progress saving, analytics and
 * advertisements read the battle. Install runs the combat and buff installs first and then sets
 * its own hooks. The callbacks capture nothing and look up the mode, page, tables or save when
 * called, so they can be set before a battle exists and serve later battles too. The adapters keep
 * no state of their own, so their answers follow the live objects.
 */
#include "battle/flow/BattleFlowInstall.h"

#include <algorithm>

#include "battle/board/BattleBoardInstall.h"
#include "battle/board/BattleContent.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "battle/buffs/ActorCmpt_Buff.h"
#include "battle/buffs/BattleBuffsInstall.h"
#include "battle/buffs/BattleSys_Buff.h"
#include "battle/buffs/BuffAsset.h"
#include "battle/buffs/BuffNeighbours.h"
#include "battle/buffs/Effects.h"
#include "battle/combat/BattleSys_Gacha.h"
#include "config/tables/Tables.h"
#include "framework/core/BattleFactsDoor.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/World.h"
#include "engine/core/Engine.h"
#include "config/records/BuffConfig.h"
#include "battle/combat/BattleCombatInstall.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardCells.h"
#include "battle/board/BoardNeighbours.h"
#include "battle/board/ActorCmpt_View.h"
#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/TowerNeighbours.h"
#include "battle/flow/GameMode_GamePlay.h"
#include "battle/flow/GameMode_MainMenu.h"
#include "battle/board/BoardDrag.h"
#include "battle/flow/BattleHand.h"
#include "battle/flow/UIGamePlayPage.h"
#include "player/save/SaveDataModule.h"
#include "battle/flow/UI_RevivePage.h"
#include "battle/flow/GamePlaySys_Phase.h"
#include "battle/flow/LevelSkin.h"
#include "battle/flow/GachaPhases.h"
#include "battle/flow/SettlementPage.h"
#include "battle/flow/UIGachaPages.h"
#include "battle/flow/BattleWidgets.h"
#include "battle/flow/UIPhaseBanner.h"
#include "battle/flow/UIScorePage.h"
#include "battle/flow/UI_GachaPage_ThreeForOne.h"
#include "battle/flow/UI_QZSettlementPage.h"
#include "battle/units/BACmpt_Property.h"
#include "battle/units/BattleSys_Property.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "battle/units/GamePlayDatabase.h"
#include "config/records/UnitConfig.h"
#include "engine/core/ComponentRegistry.h"
#include "player/save/ProgressNeighbours.h"
#include "framework/core/AdsDoor.h"

namespace {

// The battle as the progress snapshot reads it: the battle record, the board,
// the battle-wide buffs with their layers and the battle screen with its hand cards.
class BattleProgress final : public IProgressBattle {
public:
    // The record is read through Db(), which returns a reference and leaves no null to test.
    // BattleFacts below uses InsanceNonAlloc instead and has an answer for a missing record.
    int32_t passID() const override { return Db().PassID(); }
    int32_t waveIndex() const override { return Db().WaveIndex(); }
    int32_t crystalNumber() const override { return Db().CrystalNumber(); }
    // The battle mode's lives, which decide the defeat.
    int32_t playerLiveNumber() const override {
        const GameMode_GamePlay* m = GameMode_GamePlay::Instance();
        // The mode's figure wins while there is a mode; the record's is used otherwise.
        return m ? m->PlayerLiveNumber() : Db().PlayerLiveNumber();
    }
    int32_t CombineTowerCount() const override { return Db().CombineTowerCount; }
    bool isExitGame() const override { return Db().IsExitGame(); }
    // Goes to Instance() itself because Db() returns a const reference, which keeps the getters
    // from changing the record.
    void SetPassID(int32_t passId) override { GamePlayDatabase::Instance().SetPassID(passId); }

    // A board needs both the map system and its grid group. The board getters below test this
    // first, which is why they can use InstanceNoAlloc() without a null check of their own.
    bool HasBoard() const override {
        const BattleSys_Map* m = BattleSys_Map::InstanceNoAlloc();
        return m && m->gridGroup;
    }
    int32_t Width() const override { return HasBoard() ? BattleSys_Map::InstanceNoAlloc()->Width() : 0; }
    int32_t Height() const override { return HasBoard() ? BattleSys_Map::InstanceNoAlloc()->Height() : 0; }
    bool ValidIndex(int32_t x, int32_t y) const override {
        return HasBoard() && BattleSys_Map::InstanceNoAlloc()->ValidIndex({x, y});
    }
    // Fills the cell in steps and returns as soon as there is nothing more to read. An invalid
    // index or missing grid gives a default cell; a grid without a unit gives only its mode, with
    // occupied false.
    ProgressCell GetCell(int32_t x, int32_t y) const override {
        ProgressCell c;
        if (!ValidIndex(x, y)) return c;
        const Grid* g = BattleSys_Map::InstanceNoAlloc()->GetGrid(engine::Vector2Int{x, y});
        if (!g) return c;
        // The cast goes by number, so the grid's mode enum and ProgressGridMode must keep the same
        // values. Renumbering one alone would change the meaning of the cell's mode with no
        // compile error.
        c.mode = static_cast<ProgressGridMode>(static_cast<int32_t>(g->Mode()));
        const BattleActor* u = g->Battle();
        c.occupied = u != nullptr;
        if (!u) return c;
        // Both flags come from the view component and are false for a unit without one.
        c.isObstacle = u->viewCmpt && u->viewCmpt->IsObstacle;
        c.isAD = u->viewCmpt && u->viewCmpt->IsAD();
        c.health = u->Health();
        // The hook is optional: when it is not set, preHierarchy keeps its default.
        if (auto& pre = BoardNeighbours::Get().preHierarchy) c.preHierarchy = pre(*u);
        // A unit without a config row reports id 0 but still counts as occupying the cell.
        c.unitId = u->config ? u->config->Id : 0;
        c.running = u->Runing();
        return c;
    }
    // Lists the battle-wide buffs by their row's Key, not its Id. A buff without a row has no key
    // to report and is left out. The layer count is at least 1: a curLayer of 0 is reported as 1,
    // and 3 stays 3.
    std::vector<ProgressBuff> RunningBuffs() const override {
        std::vector<ProgressBuff> out;
        if (const BattleSys_Buff* buffs = BattleSys_Buff::Instance())
            for (const Buff* b : buffs->Buffs())
                if (b && b->config) out.push_back(ProgressBuff{b->config->Key, std::max(1, b->curLayer)});
        return out;
    }
    bool BattleScreenOpen() const override { return UIGamePlayPage::Current() != nullptr; }
    // Inactive cards are left out, so an empty list can mean a closed screen or a screen without
    // active cards. BattleScreenOpen tells the two apart.
    std::vector<ProgressHandCard> HandCards() const override {
        std::vector<ProgressHandCard> out;
        if (const UIGamePlayPage* page = UIGamePlayPage::Current())
            for (const UICard* c : page->UiCards())
                if (c && c->gameObject()->activeSelf()) out.push_back(ProgressHandCard{c->buyPrice, c->data});
        return out;
    }

private:
    static const GamePlayDatabase& Db() { return GamePlayDatabase::Instance(); }
};

// The battle as the analytics and advertisement facades read it: the battle
// mode while it is the world's game mode, its record and its level-wide
// properties.
class BattleFacts final : public Quarn::IBattleFacts {
public:
    // The mode and the record are separate conditions. Room time, wave and lives depend on the
    // mode; crystals and the advertisement count depend on the record.
    bool BattleModeRunning() const override { return GameMode_GamePlay::Instance() != nullptr; }
    bool HasBattleRecord() const override { return GamePlayDatabase::InsanceNonAlloc() != nullptr; }
    float RoomTimeSinceStartup() const override {
        const GameMode_GamePlay* m = GameMode_GamePlay::Instance();
        return m ? m->RoomTimeSinceStartup() : 0.0f;
    }
    int32_t RealWaveIndex() const override {
        const GameMode_GamePlay* m = GameMode_GamePlay::Instance();
        return m ? m->realWaveIndex : 0;
    }
    // Gives 0 without a battle mode, unlike BattleProgress::playerLiveNumber, which falls back to
    // the record.
    int32_t PlayerLiveNumber() const override {
        const GameMode_GamePlay* m = GameMode_GamePlay::Instance();
        return m ? m->PlayerLiveNumber() : 0;
    }
    int32_t CrystalNumber() const override {
        const GamePlayDatabase* db = GamePlayDatabase::InsanceNonAlloc();
        return db ? db->CrystalNumber() : 0;
    }
    // Without a record the call changes nothing, so the advertisement is not counted.
    void AddADCount() override {
        if (GamePlayDatabase* db = GamePlayDatabase::InsanceNonAlloc()) db->ADCount += 1;
    }
    // This count and ReviveCount live in the property system, so they read 0 when that system is
    // absent, whatever the mode or record.
    int32_t IpuCount() const override {
        const BattleSys_Property* p = BattleSys_Property::Instance();
        return p ? p->IpuCount : 0;
    }
    void AddIpuCount() override {
        if (BattleSys_Property* p = BattleSys_Property::Instance()) p->IpuCount += 1;
    }
    int32_t ReviveCount() const override {
        const BattleSys_Property* p = BattleSys_Property::Instance();
        return p ? p->ReviveCount : 0;
    }
};

}  // namespace

IProgressBattle& BattleFlowInstall::ProgressBattle() {
    // Built on the first call and kept until the program ends, so the pointer that Install hands
    // out does not dangle.
    static BattleProgress battle;
    return battle;
}

// Sets up the combat and buff modules, then this module's types and callbacks. The adapters handed
// over are static objects, since their pointers are kept after this function returns.
void BattleFlowInstall::Install() {
    BattleCombatInstall::Install();  // the board and units, emitters and bullets
    BattleBuffsInstall::Install();   // the units' buffs and the designer list "Buffs"
    // A spawn dropped for a template that never loaded no longer counts, and
    // leaves the battle without its monsters (or towers): it cannot be played.
    BattleUnitsNeighbours::Get().spawnDropped = [](const std::string& unitKey, int32_t camp, const std::string& resPath) {
        GameMode_GamePlay* mode = GameMode_GamePlay::Instance();
        if (!mode) return;
        // Reported before the tables are looked up, so the mode hears of the dropped spawn even
        // when there are no tables. In that case only the FailBattle call is skipped.
        mode->OnSpawnDropped(unitKey, camp);
        const cfg::Tables* t = DataTableModule::Tables();
        if (!t) return;
        const cfg::UnitConfig* unit = t->TblUnit.GetByKey(unitKey);
        // Names the config row and field when the unit is known. For an unknown key "abc" the
        // message begins "unit abc" instead.
        const std::string where = unit ? BattleContent::UnitRow(*t, *unit) + ", field \"resPath\"" : "unit " + unitKey;
        mode->FailBattle(where + ": the template \"" + resPath + "\" did not load");
    };
    // The string is the registry's name for the type and does not follow the class: renaming a
    // class in C++ leaves the registered name as it is until the string is edited too.
    engine::RegisterComponentType<GameMode_GamePlay>("GameMode_GamePlay");
    engine::RegisterComponentType<GameMode_MainMenu>("GameMode_MainMenu");
    engine::RegisterComponentType<UIGamePlayPage>("UIGamePlayPage");
    engine::RegisterComponentType<UI_QZSettlementPage>("UI_QZSettlementPage");
    engine::RegisterComponentType<UI_RevivePage>("UI_RevivePage");
    engine::RegisterComponentType<GamePlaySys_Phase>("GamePlaySys_Phase");
    engine::RegisterComponentType<UIPhaseBanner>("UIPhaseBanner");
    engine::RegisterComponentType<UIPhaseBannerPage>("UIPhaseBannerPage");
    engine::RegisterComponentType<BackGroundPage>("BackGroundPage");
    engine::RegisterComponentType<UI_ScorePage>("UI_ScorePage");
    engine::RegisterComponentType<StarItem>("StarItem");
    engine::RegisterComponentType<LevelSkin>("LevelSkin");
    engine::RegisterComponentType<ParticleCode>("ParticleCode");
    engine::RegisterComponentType<UIEyeBtn>("UIEyeBtn");
    engine::RegisterComponentType<UIBtnEndMainPhase>("UIBtnEndMainPhase");
    engine::RegisterComponentType<UIBuffInfo>("UIBuffInfo");
    engine::RegisterComponentType<UIUseCardArrow>("UIUseCardArrow");
    engine::RegisterComponentType<WaveInfoPre>("WaveInfoPre");
    engine::RegisterComponentType<AddWaveNum>("AddWaveNum");
    engine::RegisterComponentType<DamegePre>("DamegePre");
    engine::RegisterComponentType<EffectBall>("EffectBall");
    engine::RegisterComponentType<ParabolaCurve>("ParabolaCurve");
    engine::RegisterComponentType<PlaySoundOnEnable>("PlaySoundOnEnable");
    engine::RegisterComponentType<QuarnImage>("QuarnImage");
    engine::RegisterComponentType<GamePlaySys_Relic>("GamePlaySys_Relic");
    engine::RegisterComponentType<UI_GachaPage>("UI_GachaPage");
    engine::RegisterComponentType<UI_GachaRelicPage>("UI_GachaRelicPage");
    engine::RegisterComponentType<SettlementPage>("SettlementPage");
    ProgressNeighbours::Get().battle = &ProgressBattle();
    // The analytics and advertisement facades ask the battle itself.
    static BattleFacts facts;
    // The door receives a pointer, so facts is static; an ordinary local would be gone when
    // Install returns.
    Quarn::BattleFactsDoor::Open(&facts);
    // The gain towers' link lines are placed under the battle screen.
    TowerNeighbours::Get().joinLineParent = []() -> engine::Transform* {
        UIGamePlayPage* page = UIGamePlayPage::Current();
        // With no battle screen open the parent is null, and the caller has to allow for that.
        return page ? page->transform() : nullptr;
    };
    BattleUnitsNeighbours::Get().templateFailed = [](const std::string& path) {
        // A template failure outside the battle mode is ignored, as there is no mode to tell.
        if (GameMode_GamePlay* m = GameMode_GamePlay::Instance()) m->OnUnitTemplateFailed(path);
    };
    // A chain at the road's end reads the battle mode's lives.
    BoardNeighbours::Get().playerLiveNumber = [] {
        GameMode_GamePlay* m = GameMode_GamePlay::Instance();
        // The same choice as in BattleProgress::playerLiveNumber: the mode first, then the record.
        // Change both together, or the chain at the road's end and the progress snapshot could see
        // different lives.
        return m ? m->PlayerLiveNumber() : GamePlayDatabase::Instance().PlayerLiveNumber();
    };
    engine::RegisterComponentType<UI_GachaPage_ThreeForOne>("UI_GachaPage_ThreeForOne");
    engine::RegisterComponentType<UI_GachaCard>("UI_GachaCard");
    // Cards that grant an extra pick open the pick page with their quality range.
    BuffNeighbours::Get().openThreeForOne = [](int lo, int hi) { UI_GachaPage_ThreeForOne::RequestOpen(lo, hi); };
    // The crystal price of a card: what its buff's extra-pick effects charge.
    BattleSys_Gacha::crystalPrice = [](const std::string& buffId) {
        // The lookup goes from buff key to config row, and from the row's ActionId to its action
        // asset. A gap at either step, or missing tables, gives a price of 0.
        const cfg::Tables* tables = DataTableModule::Tables();
        const cfg::BuffConfig* row = tables ? tables->TblBuff.GetByKey(buffId) : nullptr;
        const BuffConfigSO* so = row ? BuffUtil::GetBuffConfigSO(row->ActionId) : nullptr;
        // Adds up the extra-pick effects over all action groups: two of them charging 10 and 5
        // crystals make a price of 15. Effects of other types fail the cast and add nothing.
        int price = 0;
        if (so)
            for (const ActionGroup& g : so->actionGroups)
                for (const auto& e : g.actionList)
                    if (auto* pick = dynamic_cast<const SignalEffect_RefreshThreeForOneEvent*>(e.get()))
                        price += pick->crystal;
        return price;
    };
    // Install may run more than once. The callback assignments simply overwrite the old ones, but
    // a reset hook is added to the engine, so this flag lets that happen only once per process.
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        engine::Engine::AddResetHook("battle_flow_pick", [] { UI_GachaPage_ThreeForOne::ResetForTests(); });
    }
    // The drag checks and taps read the player's towers and open the
    // rewarded advertisements.
    auto& drag = DragNeighbours::Get();
    drag.fourthMergeIndex = [](int towerId) {
        const TowerSaveData* t = SaveDataModule::TowerSave();
        // The tower is looked up across all archive modes; without a tower save the index is 0.
        return t ? t->GetTowerDataById(towerId, ETowerArchiveMode::All).FourthMergeIndex : 0;
    };
    drag.level5Merge = [](int towerId) {
        const GameSaveData* g = SaveDataModule::GameSave();
        // Without a game save the answer is false, so the level 5 merge counts as not available.
        return g && g->Level5Merge(towerId);
    };
    drag.openAds = [](const std::string& name, const std::string& placement, std::function<void(bool)> done) {
        // The completion callback is moved on to the advertisement door, which from then on is
        // responsible for calling it; done must not be used here afterwards.
        Quarn::AdsDoor::OpenAds(name, placement, std::move(done));
    };
}
