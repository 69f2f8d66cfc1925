/*
 * Holds the developer console's commands and runs them by name. BuildTable describes each command
 * once, with its name, its input fields with their defaults, and an action. RunGMCommand finds the
 * entry, fills in missing values and calls the action, which parses its fields through GMArgs as
 * it needs them. Actions broadcast game events, edit the saves and the account, or call hooks that
 * other modules fill in. Most check their input and the objects they need before changing
 * anything, so a bad value leaves the game as it was.
 */
#include "services/console/GMCommands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "battle/board/BattleSpawn.h"
#include "battle/units/BattleSys_Unit.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "config/tables/Tables.h"
#include "engine/core/Utf8.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/GameSystemModule.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"
#include "framework/platform/AdAdapters.h"
#include "player/ledger/AccountUtil.h"
#include "player/ledger/LedgerSaves.h"
#include "player/save/SaveDataModule.h"
#include "services/console/GMRuntime.h"

namespace Quarn::GM {

// Accepts one whole number with spaces or tabs around it and an optional leading plus: " +12 "
// gives 12. Empty text, "1.5", "12a" and values too large for int give no value. The length limit
// is applied before trimming, so padding counts towards it.
std::optional<int> GMArgs::Int(size_t i) const {
    const std::string& t = Text(i);
    if (t.empty() || t.size() > kMaxIntChars) return std::nullopt;
    size_t b = 0, e = t.size();
    while (b < e && (t[b] == ' ' || t[b] == '\t')) ++b;
    while (e > b && (t[e - 1] == ' ' || t[e - 1] == '\t')) --e;
    // std::from_chars reads a minus sign but rejects a plus, so the plus is stepped over here.
    if (b < e && t[b] == '+') ++b;
    int v = 0;
    auto [p, ec] = std::from_chars(t.data() + b, t.data() + e, v);
    // The parse must reach the end of the trimmed text; otherwise "12a" would pass as 12.
    if (ec != std::errc() || p != t.data() + e || b == e) return std::nullopt;
    return v;
}

// Stricter than Int about layout: nothing is trimmed and a leading plus fails, so "1.5" parses but
// " 1.5" and "+1.5" don't.
std::optional<float> GMArgs::Float(size_t i) const {
    const std::string& t = Text(i);
    if (t.empty() || t.size() > kMaxIntChars) return std::nullopt;
    float v = 0.0f;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // std::from_chars also reads "inf" and "nan", so the finite test is what keeps them out of the
    // time scale.
    if (ec != std::errc() || p != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// An index past the end yields a shared empty string instead of failing, which Int and Float then
// turn into no value. Otherwise the reference points into this object's own values and lasts only
// as long as they do.
const std::string& GMArgs::Text(size_t i) const {
    static const std::string empty;
    return i < m_values.size() ? m_values[i] : empty;
}

namespace {

const cfg::Tables* Tables() { return DataTableModule::Tables(); }

// An integer field's value, or a tip naming the field and nothing done.
std::optional<int> IntField(GMRuntime& gm, const GMArgs& a, size_t i, const char* label) {
    std::optional<int> v = a.Int(i);
    if (!v) {
        LogUtil::Info(std::string("[GM] \"") + label + "\" is not a whole number");
        gm.Tip("can not parse number!!!", 3.0f);
    }
    return v;
}

// Also false when the config tables are missing, so the level commands show the same tip in both
// cases.
bool PassExists(int id) {
    const cfg::Tables* t = Tables();
    return t != nullptr && t->TblPass.GetOrDefault(id) != nullptr;
}

// Pages by enumeration name or number.
std::optional<E_UIPageType> PageByText(const std::string& text) {
    // The name is tried first. The number is compared as text, so it must be written exactly as
    // std::to_string writes it: "07" doesn't match page 7.
    if (std::optional<E_UIPageType> p = UIPageTypes::Parse(text)) return p;
    for (E_UIPageType p : UIPageTypes::All())
        if (text == std::to_string(static_cast<int>(p))) return p;
    return std::nullopt;
}

// A command's name is also its lookup key, and the order of its fields fixes the index its action
// reads, so reordering fields means changing the action too.
std::vector<GMCommandSpec> BuildTable() {
    using K = GMFieldKind;
    std::vector<GMCommandSpec> t;
    t.push_back({"Restart Level", {}, [](GMRuntime&, const GMArgs&) { EventModule::BroadCast<E_GameEvent::RestartLevel>(); }});
    t.push_back({"Restart Wave", {}, [](GMRuntime&, const GMArgs&) { EventModule::BroadCast<E_GameEvent::RestartWave>(); }});
    t.push_back({"Jump To Wave", {{"Wave", K::Int, "1"}}, [](GMRuntime& gm, const GMArgs& a) {
                     if (auto v = IntField(gm, a, 0, "Wave")) EventModule::BroadCast<E_GameEvent::JumpToWave>(*v);
                 }});
    t.push_back({"New Day", {}, [](GMRuntime&, const GMArgs&) {
                     GameSaveData* game = SaveDataModule::GameSave();
                     TaskSaveData* task = SaveDataModule::TaskSave();
                     // Both saves are checked before either is edited, so the day can't move on in
                     // one and not in the other.
                     if (game == nullptr || task == nullptr) {
                         LogUtil::Info("[GM] New Day: the saves are not loaded");
                         return;
                     }
                     game->LastRefreshDay_TimeStap = 0;
                     game->totalLoginDay += 1;
                     task->taskStartDay -= 1;
                     // The check comes after the edits, so it runs on the cleared refresh stamp,
                     // the raised login day and the task start moved back by one day.
                     if (GameSystemModule* m = GameSystemModule::Instance()) m->CheckResetNewDay();
                 }});
    t.push_back({"Game Speed", {{"Game Speed", K::Float, "1"}},
                 [](GMRuntime&, const GMArgs& a) {
                     std::optional<float> v = a.Float(0);
                     // Unlike the whole-number fields, a bad or negative speed is ignored without
                     // a tip. Zero is let through and sets the time scale to 0.
                     if (!v || *v < 0.0f) return;
                     if (World* w = World::Current()) w->SetTimeScale(*v);
                 },
                 true});
    // The amount may be negative, since Int reads a minus sign: "-50" is broadcast as -50.
    t.push_back({"Click Add Crystal Number", {{"Add Crystal Number", K::Int, "10000"}}, [](GMRuntime& gm, const GMArgs& a) {
                     if (auto v = IntField(gm, a, 0, "Add Crystal Number"))
                         EventModule::BroadCast<E_GameEvent::RequestCrystalNumberChange>(*v);
                 }});
    t.push_back({"Click Enter Level", {{"Level ID", K::Int, "1"}}, [](GMRuntime& gm, const GMArgs& a) {
                     std::optional<int> id = IntField(gm, a, 0, "Level ID");
                     if (!id) return;
                     // The level is looked up before any save is touched, so an unknown id leaves
                     // the unlocked and selected levels alone.
                     if (!PassExists(*id)) {
                         gm.Tip("Config_Not_Exist", 3.0f);
                         return;
                     }
                     GameSaveData* game = SaveDataModule::GameSave();
                     TempSaveData* temp = SaveDataModule::TempSave();
                     if (game == nullptr || temp == nullptr) return;
                     // The unlocked level is overwritten, not raised: entering level 3 with 10
                     // unlocked leaves 3 unlocked.
                     game->playerUnlockedLv = *id;
                     game->playerSelectedLv = *id;
                     temp->StartLevel(*id, cfg::E_TagType::None);
                     // The level is started in the temporary save before the mode change is
                     // requested, and the command doesn't wait for that change to finish.
                     if (World* w = World::Current()) w->ChangeGameMode(EGameModeType::GamePlay, false).Forget();
                 }});
    t.push_back({"Click Force Enter Level", {{"Level ID", K::Int, "1"}}, [](GMRuntime& gm, const GMArgs& a) {
                     std::optional<int> id = IntField(gm, a, 0, "Level ID");
                     if (!id) return;
                     if (!PassExists(*id)) {
                         gm.Tip("Config_Not_Exist", 3.0f);
                         return;
                     }
                     // Unlike "Click Enter Level", this edits no save and requests no mode change;
                     // it leaves the jump to whoever handles the event.
                     EventModule::BroadCast<E_GameEvent::JumpToLevel>(*id);
                 }});
    t.push_back({"Game Win", {}, [](GMRuntime&, const GMArgs&) { EventModule::BroadCast<E_GameEvent::ForcedGameWin>(); }});
    t.push_back({"Game Lose", {}, [](GMRuntime&, const GMArgs&) { EventModule::BroadCast<E_GameEvent::ForcedGameFailure>(); }});
    t.push_back({"Game Pause", {}, [](GMRuntime& gm, const GMArgs&) { gm.AddPause(); }});
    t.push_back({"Game Play", {}, [](GMRuntime& gm, const GMArgs&) { gm.RemovePause(); }});
    t.push_back({"Click Add Landmine Number", {{"Add Landmine Number", K::Int, "10"}}, [](GMRuntime& gm, const GMArgs& a) {
                     if (auto v = IntField(gm, a, 0, "Add Landmine Number"))
                         EventModule::BroadCast<E_GameEvent::MinesNumberChanged>(*v);
                 }});
    t.push_back({"Click Add All Items", {}, [](GMRuntime&, const GMArgs&) {
                     const cfg::Tables* tables = Tables();
                     if (tables == nullptr) return;
                     // One write for every item.
                     SaveTransaction save;
                     for (const cfg::ItemConfig& row : tables->TblItem.DataList())
                         AccountUtil::ModifyAccountItemCount(row.Id, 100000, "gm");
                     save.Commit();
                 }});
    t.push_back({"Reset Zuma", {}, [](GMRuntime&, const GMArgs&) {
                     BattleSys_Unit* units = BattleSys_Unit::Instance();
                     auto& hooks = BattleUnitsNeighbours::Get();
                     // The reset hook is required, while the obstacle hook tested in the loop is
                     // optional; without it no unit is left out as an obstacle.
                     if (units == nullptr || !hooks.resetZuma) return;
                     const int32_t exact = static_cast<int32_t>(cfg::E_TagType::Boss) |
                                           static_cast<int32_t>(cfg::E_TagType::CanNotTarget);
                     // A copy: pulling a chain back may change the camp's list.
                     std::vector<BattleActor*> camp = units->Camp2.allUnits;
                     // Walks the copied list from its last unit to its first, passing over null
                     // units and units without a config.
                     for (auto it = camp.rbegin(); it != camp.rend(); ++it) {
                         BattleActor* u = *it;
                         if (u == nullptr || u->config == nullptr) continue;
                         if (hooks.isObstacle && hooks.isObstacle(*u)) continue;
                         // The whole tag must equal the two flags combined. A unit with only one
                         // of them, or with a further flag, is skipped.
                         if (static_cast<int32_t>(u->config->Tag) != exact) continue;
                         hooks.resetZuma(*u, 0.0f);
                     }
                 }});
    t.push_back({"Click Add Unit", {{"Group ID", K::Int, "1"}}, [](GMRuntime& gm, const GMArgs& a) {
                     std::optional<int> id = IntField(gm, a, 0, "Group ID");
                     const cfg::Tables* tables = Tables();
                     if (!id || tables == nullptr) return;
                     if (const cfg::GroupConfig* g = tables->TblGroup.GetOrDefault(*id)) {
                         // Tested before spawning, because a group can exist in the tables while
                         // no battle does. An unknown group id ends the command without a tip or a
                         // log line.
                         if (BattleSys_Unit::Instance() == nullptr) {
                             LogUtil::Info("[GM] Click Add Unit: no battle is running");
                             return;
                         }
                         BattleUtil::SpawnMonster(*g);
                     }
                 }});
    t.push_back({"Click Add Player Liver Number", {{"Add Player Liver Number", K::Int, "100"}},
                 [](GMRuntime& gm, const GMArgs& a) {
                     if (auto v = IntField(gm, a, 0, "Add Player Liver Number"))
                         EventModule::BroadCast<E_GameEvent::PlayerLiveNumberChanged>(*v);
                 }});
    t.push_back({"Change User Group", {{"User Group", K::Text, "0"}}, [](GMRuntime& gm, const GMArgs& a) {
                     // The field is declared as text but must still hold a whole number; it is
                     // parsed directly so that the tip can speak of the group.
                     std::optional<int> g = a.Int(0);
                     if (!g) {
                         gm.Tip("can not parse group number!!!", 3.0f);
                         return;
                     }
                     ChannelSaveData* channel = SaveDataModule::ChannelSave();
                     SaveDataModule* m = SaveDataModule::Instance();
                     if (channel == nullptr || m == nullptr) return;
                     channel->SetUserGroup(*g);
                     // Saved straight after the change, so the stored channel data takes in the
                     // new group.
                     m->channelStrategy.SaveData();
                 }});
    t.push_back({"refresh Reward Wall", {}, [](GMRuntime&, const GMArgs&) { RewardWallSaveData::Reset(); }});
    t.push_back({"Open Three For One", {{"MinQuality", K::Int, "1"}, {"MaxQuality", K::Int, "4"}},
                 [](GMRuntime& gm, const GMArgs& a) {
                     std::optional<int> lo = IntField(gm, a, 0, "MinQuality");
                     // The second field is parsed only when the first is good, so two bad values
                     // give one tip, not two.
                     std::optional<int> hi = lo ? IntField(gm, a, 1, "MaxQuality") : std::nullopt;
                     if (!lo || !hi) return;
                     // Without an openPage hook the command does nothing. The two numbers are
                     // handed over in field order, with no check that the first is the smaller.
                     if (auto& open = GMNeighbours::Get().openPage) open(E_UIPageType::UI_GachaPage_ThreeForOne, {*lo, *hi});
                 }});
    t.push_back({"Open Page", {{"Page", K::Text, "UI_TalentPage"}}, [](GMRuntime& gm, const GMArgs& a) {
                     std::optional<E_UIPageType> page = PageByText(a.Text(0));
                     if (!page) {
                         gm.Tip("Config_Not_Exist", 3.0f);
                         return;
                     }
                     if (auto& open = GMNeighbours::Get().openPage) open(*page, {});
                 }});
    t.push_back({"OnClick Add Stamina", {{"Add Stamina Number", K::Int, "100"}}, [](GMRuntime& gm, const GMArgs& a) {
                     if (auto v = IntField(gm, a, 0, "Add Stamina Number"))
                         AccountUtil::ModifyAccountItemCount(cfg::E_ItemType::Stamina, *v, "GM", false);
                 }});
    t.push_back({"OnClick Add Item", {{"Item ID", K::Text, ""}, {"Add Item Number", K::Int, "100"}},
                 [](GMRuntime& gm, const GMArgs& a) {
                     // The amount is checked before the item id, so when both are wrong only the
                     // number's tip appears.
                     std::optional<int> v = IntField(gm, a, 1, "Add Item Number");
                     const cfg::Tables* tables = Tables();
                     if (!v || tables == nullptr) return;
                     if (tables->TblItem.GetOrDefault(a.Text(0)) == nullptr) {
                         gm.Tip("Config_Not_Exist", 3.0f);
                         return;
                     }
                     AccountUtil::ModifyAccountItemCount(a.Text(0), *v, "GM");
                 }});
    t.push_back({"Click Add Buff", {{"BuffID", K::Text, ""}}, [](GMRuntime&, const GMArgs& a) {
                     if (a.Text(0).empty()) return;
                     // The id isn't looked up in the tables here; text that isn't empty goes to
                     // the hook as typed, with a count of 1.
                     if (auto& add = GMNeighbours::Get().addGlobalBuff) add(a.Text(0), 1);
                 }});
    t.push_back({"ReadAllSave", {}, [](GMRuntime&, const GMArgs&) {
                     // Only the talent save is loaded here, whatever the command's name suggests.
                     if (SaveDataModule* m = SaveDataModule::Instance()) m->talentSaveStrategy.LoadData();
                 }});
    t.push_back({"Open Talent Panel", {}, [](GMRuntime&, const GMArgs&) {
                     if (auto& open = GMNeighbours::Get().openPage) open(E_UIPageType::UI_TalentPage, {});
                 }});
    t.push_back({"Get Invitation Code", {{"Invitation Code", K::Text, ""}}, [](GMRuntime& gm, const GMArgs&) {
                     // The arriving code is shown in the command's own field.
                     engine::WeakRef<GMRuntime> self(&gm);
                     // The code arrives through a callback, and the console may be gone by then.
                     // The callback therefore holds a weak reference and drops the code when
                     // nothing is left to show it in.
                     Quarn::Channel::OsprindleSdkBridge::Shared().RequestInvitationCode([self](const std::string& code) {
                         // The name must stay the same as this command's own entry, and index 0 is
                         // its only field.
                         if (GMRuntime* g = self.Get()) g->FieldValues("Get Invitation Code")[0] = code;
                     });
                 }});
    return t;
}

}  // namespace

// Built on the first call and kept until the program ends, so the pointers FindGMCommand returns
// stay valid.
const std::vector<GMCommandSpec>& GMCommandTable() {
    static const std::vector<GMCommandSpec> table = BuildTable();
    return table;
}

// The name must match exactly, including case. With duplicates the first entry wins, and an
// unknown name gives null.
const GMCommandSpec* FindGMCommand(const std::string& name) {
    for (const GMCommandSpec& c : GMCommandTable())
        if (c.name == name) return &c;
    return nullptr;
}

// False means only that the name is unknown. True means the action ran, not that it succeeded:
// "Jump To Wave" with "abc" shows a tip and still returns true.
bool RunGMCommand(GMRuntime& gm, const std::string& name, std::vector<std::string> values) {
    const GMCommandSpec* c = FindGMCommand(name);
    if (c == nullptr) return false;
    // Only missing trailing values get defaults: "Open Three For One" with just "2" runs with "2"
    // and "4". A value passed as empty text stays empty.
    for (size_t i = values.size(); i < c->fields.size(); ++i) values.push_back(c->fields[i].defaultValue);
    c->action(gm, GMArgs(std::move(values)));
    return true;
}

// ConsoleStartup::Install gives this text to the ImGui layer when it installs the panel.
std::string GMGlyphText() { return "请运行游戏!子弹数量开发者控制台暂停"; }

}  // namespace Quarn::GM
