/*
 * Keeps, for each merge level, the gain a tower hands out, and separately the gains this unit has
 * received. Received gains are stored in paired lists of ids and configs; tower gains are also
 * passed to the unit's buff container through the BattleUnitsNeighbours hooks. For units of the
 * player's side, OnIniting empties these lists, builds hidden link lines and subscribes to the
 * tower events, and OnRelease undoes this. AddTower turns one of those lines on, and the owner's
 * ExitTower event turns them all off again.
 */
#include "battle/board/BACmpt_GainTower.h"

#include <algorithm>
#include <map>

#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/TowerNeighbours.h"
#include "battle/board/ActorCmpt_View.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "engine/assets/Assets.h"
#include "engine/assets/FieldReader.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "foundation/LogSystem.h"
#include "framework/events/EventModule.h"
#include "framework/ui/UIModule.h"

namespace {

// The lookup is case-sensitive: "Bullet" is found, "bullet" is not.
const std::map<std::string, EGainTarge, std::less<>> kTargeNames{
    {"None", EGainTarge::None}, {"Bullet", EGainTarge::Bullet}, {"Tower", EGainTarge::Tower}};

// Erases one equal element at most, which keeps the count right when the same gain was received
// twice.
template <class T>
bool EraseFirst(std::vector<T>& list, const T& value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}
}  // namespace

// A bound hook decides alone; the view's flag is read only without one.
bool BACmpt_GainTower::ShowsAD(const BattleActor& unit) {
    if (auto& hook = TowerNeighbours::Get().isAD) return hook(unit);
    return unit.viewCmpt && unit.viewCmpt->IsAD();
}

bool BACmpt_GainTower::IsGainTower(const BattleActor* unit) {
    const BACmpt_GainTower* g = Of(unit);
    return g && g->IsGainTower();
}

// Clamping keeps the index inside gainBuff whatever the level: 7 gives entry 4 and -1 gives entry
// 0.
size_t BACmpt_GainTower::LevelIndex() const {
    const BattleActor* unit = Owner();
    if (!unit || !unit->hierarchyCmpt) return 0;
    return static_cast<size_t>(std::clamp(unit->hierarchyCmpt->Hierarchy(), 0, kLevels - 1));
}

const GainTowerBuff& BACmpt_GainTower::GainBuff() const { return gainBuff[LevelIndex()]; }

// Overwrites the entry of the current level only. After a merge GainBuff reads another entry, so
// the value set here no longer applies.
void BACmpt_GainTower::SetGainBuff(const GainTowerBuff& gain) { gainBuff[LevelIndex()] = gain; }

bool BACmpt_GainTower::IsGainTower() const { return GainBuff().targe != EGainTarge::None; }

bool BACmpt_GainTower::HasAnyGain() const {
    return std::any_of(gainBuff.begin(), gainBuff.end(), [](const GainTowerBuff& g) { return g.targe != EGainTarge::None; });
}

// Id and config are pushed together so that both lists describe the same gains, and RemoveBuff
// takes them out in the same pairs. A tower gain is listed even when no hook is bound or there is
// no owner; only the layer is skipped then.
void BACmpt_GainTower::AddBuff(const GainTowerBuff& gain) {
    switch (gain.targe) {
        case EGainTarge::Bullet:
            bulletBuffIDList.push_back(gain.BuffId());
            bulletBuffConfigList.push_back(gain);
            break;
        case EGainTarge::Tower: {
            towerBuffIDList.push_back(gain.BuffId());
            towerbuffConfigList.push_back(gain);
            BattleActor* unit = Owner();
            auto& add = BattleUnitsNeighbours::Get().addBuff;
            if (unit && add) add(*unit, gain.BuffId(), 1);
            break;
        }
        case EGainTarge::None: break;
    }
}

// A bullet gain lives in the lists alone, so removing it needs no call to the buff container.
void BACmpt_GainTower::RemoveBuff(const GainTowerBuff& gain) {
    switch (gain.targe) {
        case EGainTarge::Bullet:
            EraseFirst(bulletBuffIDList, gain.BuffId());
            EraseFirst(bulletBuffConfigList, gain);
            break;
        case EGainTarge::Tower: {
            // Only a gain actually received takes a layer away.
            const bool held = EraseFirst(towerBuffIDList, gain.BuffId());
            EraseFirst(towerbuffConfigList, gain);
            BattleActor* unit = Owner();
            auto& remove = BattleUnitsNeighbours::Get().removeBuff;
            if (held && unit && remove) remove(*unit, gain.BuffId(), 1);
            break;
        }
        case EGainTarge::None: break;
    }
}

void BACmpt_GainTower::RemoveAllBuff() {
    // Copies: RemoveBuff edits the lists.
    const std::vector<GainTowerBuff> towers = towerbuffConfigList, bullets = bulletBuffConfigList;
    // RemoveBuff erases the first equal entry, not the one the iterator stands on, yet the lists
    // still end empty. For A, B, A the calls leave B, A, then A, then nothing, with one layer
    // taken off per call.
    for (auto it = towers.rbegin(); it != towers.rend(); ++it) RemoveBuff(*it);
    for (auto it = bullets.rbegin(); it != bullets.rend(); ++it) RemoveBuff(*it);
}

// The index is checked against the lines really built, so without a link-line template nothing
// happens here, not even the entry in JoinLineTower. The cell must hold a player unit that is
// neither a gain tower at its current level nor showing its advertisement.
void BACmpt_GainTower::AddTower(engine::Vector2Int pos, int index) {
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    BattleActor* self = Owner();
    if (!map || !self || !map->ValidIndex(pos) || index < 0 || index >= static_cast<int>(joinLineList.size())) return;
    Grid* cell = map->GetGrid(pos);
    BattleActor* other = cell ? cell->Battle() : nullptr;
    if (!other || !other->IsPlayer() || IsGainTower(other) || ShowsAD(*other)) return;
    // Recorded before the line object is looked up, so the neighbour is listed even if that object
    // has since been destroyed.
    JoinLineTower.emplace_back(other);
    JoinLine& l = joinLineList[static_cast<size_t>(index)];
    engine::GameObject* line = l.line.Get();
    if (!line) return;
    line->SetActive(true);
    UIModule* ui = UIModule::Instance();
    // Both ends are converted into the space of the line's parent. Without a parent that has a
    // RectTransform, or without the UI module, start and end keep their former values although the
    // line is active.
    auto* rect = line->transform()->parent() ? line->transform()->parent()->gameObject()->GetComponent<engine::RectTransform>()
                                             : nullptr;
    if (ui && rect) {
        l.start = ui->WorldPositionToUIPosition(rect, self->Position());
        l.end = ui->WorldPositionToUIPosition(rect, other->Position());
    }
}

bool BACmpt_GainTower::LineShown(int index) const {
    if (index < 0 || index >= static_cast<int>(joinLineList.size())) return false;
    const engine::GameObject* line = joinLineList[static_cast<size_t>(index)].line.Get();
    return line && line->activeSelf();
}

// The objects are only deactivated, so AddTower can show them again; OnRelease destroys them.
void BACmpt_GainTower::HideLines() {
    for (JoinLine& l : joinLineList)
        if (engine::GameObject* line = l.line.Get()) line->SetActive(false);
}

// The event reaches every listening unit, so the owner check keeps one tower's exit from hiding
// another tower's lines.
void BACmpt_GainTower::OnExitTower(BattleActor* unit) {
    if (unit && unit == Owner() && IsGainTower()) HideLines();
}

// The flag makes repeated calls harmless: a second Listen(true) adds no second set of listeners,
// and Listen(false) on a unit that never subscribed does nothing.
void BACmpt_GainTower::Listen(bool on) {
    if (on == m_listening) return;
    m_listening = on;
    EventModule::SetListener<E_GameEvent::CreateTower, &BACmpt_GainTower::OnCreateTower>(this, on);
    EventModule::SetListener<E_GameEvent::ReleaseTower, &BACmpt_GainTower::OnReleaseTower>(this, on);
    EventModule::SetListener<E_GameEvent::ExitTower, &BACmpt_GainTower::OnExitTower>(this, on);
    EventModule::SetListener<E_GameEvent::EnterTower, &BACmpt_GainTower::OnEnterTower>(this, on);
}

// Units of the other side return before anything is cleared, built or subscribed.
void BACmpt_GainTower::OnIniting() {
    BattleActor* unit = Owner();
    if (!unit || !unit->IsPlayer()) return;
    towerBuffIDList.clear();
    bulletBuffIDList.clear();
    towerbuffConfigList.clear();
    bulletBuffConfigList.clear();
    JoinLineTower.clear();
    joinLineList.clear();
    if (!JoinLinePrefab.empty()) {
        std::string error;
        auto tpl = engine::Assets::LoadNow<engine::Template>(JoinLinePrefab, &error);
        if (!tpl) {
            LogUtil::Error("gain tower " + gameObject()->name() + ": JoinLinePrefab " + JoinLinePrefab + " not loaded: " + error);
        } else {
            auto& parent = TowerNeighbours::Get().joinLineParent;
            engine::Transform* root = parent ? parent() : nullptr;
            // Builds up to four lines, one for each neighbouring cell, and stops at the first
            // failed instance. AddTower accepts only indices below the number built.
            for (int i = 0; i < kLines; ++i) {
                engine::GameObject* line = tpl->Instantiate(root);
                if (!line) break;
                line->SetActive(false);
                joinLineList.push_back({line, {}, {}});
            }
        }
    }
    Listen(true);
}

// The early branch still stops listening, so no subscription outlives the spawn even if the owner
// is gone or no longer counts as a player unit.
void BACmpt_GainTower::OnRelease() {
    BattleActor* unit = Owner();
    if (!unit || !unit->IsPlayer()) {
        Listen(false);
        return;
    }
    // The buffs themselves go with the unit's buff container.
    JoinLineTower.clear();
    towerBuffIDList.clear();
    bulletBuffIDList.clear();
    towerbuffConfigList.clear();
    bulletBuffConfigList.clear();
    // The lines were instantiated under the page's root, not under this unit, so they would stay
    // behind if they were not destroyed here.
    for (JoinLine& l : joinLineList)
        if (engine::GameObject* line = l.line.Get()) engine::Destroy(line);
    joinLineList.clear();
    Listen(false);
}

void BACmpt_GainTower::ReadFields(engine::FieldReader& r) {
    r.Read("JoinLinePrefab", JoinLinePrefab);
    nlohmann::json gains;
    // Without the field the present gains stay as they are.
    if (!r.Read("gainBuff", gains)) return;
    if (!gains.is_array()) r.Fail("gainBuff", "must be a list");
    if (gains.size() > static_cast<size_t>(kLevels)) r.Fail("gainBuff", "has more than 5 entries (merge levels 0 to 4)");
    // Clears all levels first, so a level beyond the end of a shorter list holds no gain.
    gainBuff = {};
    for (size_t i = 0; i < gains.size(); ++i) {
        const nlohmann::json& g = gains[i];
        const std::string key = "gainBuff[" + std::to_string(i) + "]";
        // A null entry keeps its place in the list: [null, {...}] leaves level 0 without a gain
        // and fills level 1.
        if (g.is_null()) continue;
        if (!g.is_object()) r.Fail(key, "must be an object");
        GainTowerBuff& out = gainBuff[i];
        for (auto it = g.begin(); it != g.end(); ++it)
            if (it.key() != "targe" && it.key() != "Config") r.Fail(key + "." + it.key(), "is no field of a gain");
        // The target may be given by name or by number, so "Tower" and 2 mean the same. Without
        // the key the target stays None.
        if (auto t = g.find("targe"); t != g.end()) {
            if (t->is_string()) {
                auto n = kTargeNames.find(t->get<std::string>());
                if (n == kTargeNames.end()) r.Fail(key + ".targe", "has unknown value \"" + t->get<std::string>() + "\"");
                out.targe = n->second;
            } else if (t->is_number_integer() && t->get<int64_t>() >= 0 && t->get<int64_t>() <= 2) {
                out.targe = static_cast<EGainTarge>(t->get<int64_t>());
            } else {
                r.Fail(key + ".targe", "must be None, Bullet or Tower");
            }
        }
        if (auto c = g.find("Config"); c != g.end() && !c->is_null()) {
            if (!c->is_string()) r.Fail(key + ".Config", "must be a buff id");
            out.Config = c->get<std::string>();
        }
        // Checked after both keys are read, because their order in the object is free. An entry
        // with target None may leave the id out.
        if (out.targe != EGainTarge::None && out.Config.empty()) r.Fail(key + ".Config", "is required for a gain");
    }
}
