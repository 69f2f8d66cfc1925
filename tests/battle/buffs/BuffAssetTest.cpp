// The reader of the designer list "Buffs": a bad asset is left out with an
// error naming the list, the asset and the entry, the others load; and the
// shipped list gives every buff the tables name a behaviour the reader takes.
#include <fstream>
#include <set>

#include "config/records/BuffConfig.h"
#include "config/records/UnitConfig.h"
#include "tests/battle/buffs/BuffFixture.h"

namespace {

// The tests share the one buff list held behind BuffUtil, so each clears it and loads its own list
// before looking anything up; results left by an earlier load would otherwise hide an asset that
// failed to load.
class BuffAssetTest : public BuffFixture {};

TEST_F(BuffAssetTest, ABadAssetIsLeftOutWithItsEntryNamed) {
    const json good = Asset("Good", {Group("OnStart", {Mark(1)})});
    // Pairs one malformed asset with the tail of the error it must raise; the loop puts the list's
    // name in front of it.
    struct Case {
        json asset;
        std::string error;
    };
    // Each case breaks one thing, so the path in the message can be checked exactly: in B the
    // first effect is valid and the second is not, which gives actionList[1]. The last two cases
    // have no usable name, so the error falls back to the position, asset #0. The Delay of 1e300
    // is a valid double but far beyond what a float can hold.
    const std::vector<Case> cases = {
        {Asset("A", {Group("OnSometimes", {Mark(1)})}), "asset Buffs/A.asset, actionGroups[0].triggerType: unknown name 'OnSometimes'"},
        {Asset("B", {Group("OnStart", {Mark(1), {{"type", "SignalEffect_Teleport"}}})}),
         "asset Buffs/B.asset, actionGroups[0].actionList[1].type: unknown effect kind 'SignalEffect_Teleport'"},
        {Asset("C", {Group("OnStart", {{{"type", "SignalEffect_Damaged"}, {"damageType", "Ice"}}})}),
         "asset Buffs/C.asset, actionGroups[0].actionList[0].damageType: unknown name 'Ice'"},
        {Asset("D", {Group("OnStart", {{{"type", "SignalEffect_AddHP"}, {"HPCount", "two"}}})}),
         "asset Buffs/D.asset, actionGroups[0].actionList[0].HPCount: must be a whole number"},
        {Asset("E", {Group("OnStart", {{{"type", "SignalEffect_AddHP"}, {"HPCount", 2}, {"Lives", 2}}})}),
         "asset Buffs/E.asset, actionGroups[0].actionList[0]: unknown field 'Lives'"},
        {Asset("F", {Group("OnStart", {{{"type", "SignalEffect_TowerPropertyEvent"}, {"property", {json::object()}}}})}),
         "asset Buffs/F.asset, actionGroups[0].actionList[0].property: must have 5 entries"},
        {Asset("G", {Group("OnStart", {Mark(1, {{"type", "Condition_Always"}})})}),
         "asset Buffs/G.asset, actionGroups[0].actionList[0].condition.type: unknown condition 'Condition_Always'"},
        {Asset("H", {json{{"triggerType", nullptr}, {"actionList", {Mark(1)}}}}), "asset Buffs/H.asset, actionGroups[0].triggerType: must be a name or a whole number"},
        {Asset("I", {Group("OnStart", {{{"type", "SignalEffect_AddCrystalEvent"}, {"Delay", 1e300}}})}),
         "asset Buffs/I.asset, actionGroups[0].actionList[0].Delay: out of range"},
        {Asset("J", json::object()), "asset Buffs/J.asset, actionGroups: must be a list"},
        {json{{"name", 5}}, "asset #0, name: must be the asset's key"},
        {json::array(), "asset #0, asset: must be an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        BuffUtil::ClearForTests();
        // The bad asset comes first, so finding Good afterwards proves that loading went on past
        // the error. The inner braces stay a JSON list, because nlohmann turns them into an object
        // only when each element is a pair starting with a string.
        const json list = {{"buffs", {c.asset, good}}};
        EXPECT_EQ(BuffUtil::LoadList(list, "Buffs/Buffs.json"), 1);
        EXPECT_TRUE(log->HasError("buff list Buffs/Buffs.json, " + c.error));
        EXPECT_TRUE(BuffUtil::GetBuffConfigSO("Buffs/Good.asset"));
    }
    BuffUtil::ClearForTests();
    EXPECT_EQ(BuffUtil::LoadList(json{{"buffs", 3}}, "Buffs/Buffs.json"), 1);
    EXPECT_TRUE(log->HasError("buff list Buffs/Buffs.json: field \"buffs\" must be a list"));
    // Listed twice: reported, and the later asset of the name replaces the earlier.
    BuffUtil::ClearForTests();
    // Two groups against the one in the first asset: a size of 2 means replaced, where 1 would
    // mean ignored and 3 merged.
    const json later = Asset("Good", {Group("OnEnd", {Mark(2)}), Group("OnStart", {Mark(3)})});
    EXPECT_EQ(BuffUtil::LoadList(json{{"buffs", {good, later}}}, "Buffs/Buffs.json"), 1);
    EXPECT_TRUE(log->HasError("asset Buffs/Good.asset: listed twice, the later one replaces the earlier"));
    const BuffConfigSO* so = BuffUtil::GetBuffConfigSO("Buffs/Good.asset");
    ASSERT_TRUE(so);
    EXPECT_EQ(so->actionGroups.size(), 2u) << "the later asset";
}

TEST_F(BuffAssetTest, TheShippedListCoversEveryBuffTheTablesName) {
    std::ifstream in(std::string(GAME_DATA_DIR) + "/" + BuffUtil::kListAddress);
    ASSERT_TRUE(in) << BuffUtil::kListAddress;
    BuffUtil::ClearForTests();
    EXPECT_EQ(BuffUtil::LoadList(json::parse(in), BuffUtil::kListAddress), 0);
    const cfg::Tables* t = DataTableModule::Tables();
    // Gathers buff keys from two sources, the units' own lists and the effects that add another
    // buff, and checks them against TblBuff at the end. One pass is enough for buffs that add
    // buffs, since the loop visits each table row anyway.
    std::set<std::string> named;
    for (const auto& u : t->TblUnit.DataList())
        for (const auto& b : u.Buffs) named.insert(b);
    for (const auto& b : t->TblBuff.DataList()) {
        if (b.Key.rfind("T_", 0) == 0) continue;  // this fixture's own rows
        SCOPED_TRACE(b.Key);
        const BuffConfigSO* so = BuffUtil::GetBuffConfigSO(b.ActionId);
        // Must stop the test here, as the lines below dereference the asset.
        ASSERT_TRUE(so) << b.ActionId << " not in the list Buffs";
        EXPECT_FALSE(so->actionGroups.empty());
        for (const auto& g : so->actionGroups)
            for (const auto& e : g.actionList)
                if (auto* add = dynamic_cast<const SignalEffect_AddBuff*>(e.get())) named.insert(add->bufffId);
    }
    for (const std::string& key : named) EXPECT_TRUE(t->TblBuff.GetByKey(key)) << "buff " << key << " not in TblBuff";
}

TEST_F(BuffAssetTest, ShippedUnitBuffsRunOnTheirUnits) {
    std::ifstream in(std::string(GAME_DATA_DIR) + "/" + BuffUtil::kListAddress);
    BuffUtil::ClearForTests();
    // Loaded before the wolf spawns, so that the buffs it starts with find their shipped
    // behaviour.
    ASSERT_EQ(BuffUtil::LoadList(json::parse(in), BuffUtil::kListAddress), 0);
    BattleActor* wolf = SpawnNow(Args("Monster_Wolf", 1, {2, 0, 0})).Actor();
    ASSERT_TRUE(wolf && wolf->buffCmpt);
    EXPECT_TRUE(wolf->buffCmpt->HasBuff("Buff_Swift"));
    EXPECT_NEAR(wolf->propertyCmpt->Entry(P::MoveSpeed).rateDeltaValue, 0.2f, 1e-5f);
    // A poison hit spreads its total over four seconds.
    unit->buffCmpt->AddBuff("Buff_Poison", 1, 40);
    // Eight ticks of 0.5 add up to exactly 4 seconds in binary. The whole 40 must have landed by
    // then, leaving 60, and the buff must be gone after that same last tick.
    for (int i = 0; i < 8; ++i) unit->buffCmpt->Tick(0.5f);
    EXPECT_FLOAT_EQ(unit->propertyCmpt->Get(P::HP), 60.0f);
    EXPECT_FALSE(unit->buffCmpt->HasBuff("Buff_Poison"));
}

}  // namespace
