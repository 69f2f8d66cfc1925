/*
 * Runs the gear wheels and the charging of a battle. The system's listeners only queue created and
 * released towers and flag a stale board; its next update works those queues, rebuilds the groups
 * by a flood outward from the sources, then turns the sources and the groups they point at.
 * Turning a wheel marks a step as begun and adds charge, and the wheel's own update moves the
 * body, ages its gains and fires. Groups are owned by the system, while wheels and groups refer to
 * each other by raw pointer, so a rebuild must clear the old links before the groups are
 * destroyed. Gains travel from a tower to the source that owns its group, and from there to the
 * members.
 */
#include "battle/board/GearWheel.h"

#include <algorithm>
#include <cmath>

#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardCells.h"
#include "battle/board/TowerNeighbours.h"
#include "battle/board/ActorCmpt_View.h"
#include "battle/units/BACmpt_Property.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderers.h"
#include "foundation/AudioUtil.h"
#include "framework/events/EventModule.h"

using engine::Vector2Int;

namespace {
// The four sides of a cell, in flood and charge-factor order.
constexpr Vector2Int kSides[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};

BattleSys_Map* Map() { return BattleSys_Map::InstanceNoAlloc(); }

// The unit on a valid cell of the board, else none.
BattleActor* UnitAt(Vector2Int index) {
    BattleSys_Map* map = Map();
    if (!map || !map->ValidIndex(index)) return nullptr;
    Grid* g = map->GetGrid(index);
    return g ? g->Battle() : nullptr;
}

// The unit shows an advertisement bubble: the view's flag, unless a test
// or a later view binds its own answer.
bool IsAD(const BattleActor& unit) {
    if (auto& hook = TowerNeighbours::Get().isAD) return hook(unit);
    return unit.viewCmpt && unit.viewCmpt->IsAD();
}

const std::map<std::string, E_GearWhellMode, std::less<>> kModeNames{
    {"None", E_GearWhellMode::None}, {"Source", E_GearWhellMode::Source}, {"Axis", E_GearWhellMode::Axis},
    {"Join", E_GearWhellMode::Join}, {"Tower", E_GearWhellMode::Tower}};

// Rounds half to even.
float RoundEven(float v) { return std::nearbyint(v); }
}  // namespace

// ---- group ----

void GearWhellGroup::Add(BACmptGearWheel* w) {
    // A wheel is listed once per group; a second entry would charge it twice for each turn of the
    // group.
    if (std::find(Whells.begin(), Whells.end(), w) == Whells.end()) Whells.push_back(w);
}

// ---- wheel ----

BACmptGearWheel::BACmptGearWheel(const BACmptGearWheel& o)
    : ActorComponent<BattleActor>(o),
      GainSoList(o.GainSoList),
      mode(o.mode),
      rotateSpeed(o.rotateSpeed),
      InitChargeFactor(o.InitChargeFactor),
      InitChargeBaseValue(o.InitChargeBaseValue),
      ChargeCD(o.ChargeCD),
      minAngle(o.minAngle),
      minSpeed(o.minSpeed),
      curve(o.curve),
      chargeTxtPath(o.chargeTxtPath) {}

void BACmptGearWheel::ReadFields(engine::FieldReader& r) {
    r.ReadEnum("mode", mode, kModeNames);
    r.Read("rotateSpeed", rotateSpeed);
    r.Read("InitChargeFactor", InitChargeFactor);
    r.Read("InitChargeBaseValue", InitChargeBaseValue);
    r.Read("ChargeCD", ChargeCD);
    r.Read("minAngle", minAngle);
    r.Read("minSpeed", minSpeed);
    r.Read("ChargeTxt", chargeTxtPath);
    // minAngle is the divisor when a finished step snaps to the grid in RotateBody, so zero or a
    // non-finite value would ruin the rotation.
    if (minAngle <= 0.0f || !std::isfinite(minAngle)) r.Fail("minAngle", "must be above 0");
    std::vector<std::vector<float>> keys;
    if (r.Read("curve", keys)) {
        std::vector<engine::Keyframe> frames;
        for (size_t i = 0; i < keys.size(); ++i) {
            const auto& k = keys[i];
            if (k.size() != 2 && k.size() != 4) r.Fail("curve", "entries must be [time, value(, in, out)]");
            // A key with two numbers gets flat tangents: [0.5, 1] becomes time 0.5, value 1 and
            // tangents 0 and 0.
            frames.push_back({k[0], k[1], k.size() == 4 ? k[2] : 0.0f, k.size() == 4 ? k[3] : 0.0f});
        }
        curve = engine::AnimationCurve(std::move(frames));
    }
    nlohmann::json gains;
    if (r.Read("GainSoList", gains)) {
        if (!gains.is_array()) r.Fail("GainSoList", "must be a list");
        // The list replaces what the wheel held before; appending would shift the entries away
        // from their merge levels.
        GainSoList.clear();
        for (size_t i = 0; i < gains.size(); ++i) {
            const nlohmann::json& g = gains[i];
            const std::string key = "GainSoList[" + std::to_string(i) + "]";
            // A null entry is kept because the position is the merge level: [null, gain] gives
            // nothing at level 0 and the gain at level 1.
            if (g.is_null()) {
                GainSoList.push_back(nullptr);
                continue;
            }
            if (!g.is_object() || !g.contains("type") || !g["type"].is_string()) r.Fail(key, "needs a \"type\"");
            // A missing field takes its default, while a field that is present but not a number is
            // reported under its full key, such as GainSoList[1].CD.
            auto num = [&](const char* f, float def) {
                if (!g.contains(f)) return def;
                if (!g[f].is_number()) r.Fail(key + "." + f, "must be a number");
                return g[f].get<float>();
            };
            std::shared_ptr<GainSO> so;
            const std::string type = g["type"].get<std::string>();
            if (type == "GainChargeSO") {
                auto c = std::make_shared<GainChargeSO>();
                c->ChargeFactor = num("ChargeFactor", 0.0f);
                c->ChargeBaseValue = num("ChargeBaseValue", 0.0f);
                so = c;
            } else if (type == "GainPropertySO") {
                auto p = std::make_shared<GainPropertySO>();
                p->propertyType = static_cast<cfg::E_PropertyType>(static_cast<int>(num("propertyType", 0.0f)));
                p->isBaseValue = g.value("isBaseValue", false);
                p->propertyValue = num("propertyValue", 0.0f);
                so = p;
            } else {
                r.Fail(key + ".type", "has unknown value \"" + type + "\"");
            }
            so->CD = num("CD", 0.0f);
            so->Duration = num("Duration", 0.0f);
            if (so->CD < 0.0f || so->Duration < 0.0f) r.Fail(key, "CD and Duration must not be negative");
            GainSoList.push_back(so);
        }
    }
}

// Colours the board like a chessboard so that wheels on adjoining cells turn against each other,
// as meshed gears do: (2, 3) sums to 5 and gives -1, its neighbour (2, 4) sums to 6 and gives 1.
int BACmptGearWheel::Dir() const {
    Vector2Int p = Pos();
    return ((p.x + p.y) % 2 == 0) ? 1 : -1;
}

// Without an owner or a position component the answer is (0, 0), which a caller can't tell from
// the real cell with that index.
Vector2Int BACmptGearWheel::Pos() const {
    BattleActor* u = Owner();
    return u && u->positionCmpt ? u->positionCmpt->Index : Vector2Int{};
}

void BACmptGearWheel::SetPos(Vector2Int p) {
    if (BattleActor* u = Owner(); u && u->positionCmpt) u->positionCmpt->Index = p;
}

// The group counts its contacts with sources, and the first one is the normal case that earns no
// bonus. Three contacts give 2, so a wheel with base 1 and factor 1 ends at 1 * (1 + 2) = 3.
float BACmptGearWheel::GroupChargeFactor() const {
    if (!group) return 0.0f;
    return group->ChargeFactor > 1 ? static_cast<float>(group->ChargeFactor - 1) : 0.0f;
}

// OnUpdate calls this each time, so the text is formatted only when the value changes. The field
// starts at -1, which lets a first value of 0 be written too.
void BACmptGearWheel::SetChargeSpeed(float value) {
    if (value == chargeSpeed) return;
    chargeSpeed = value;
    if (engine::TextRenderer* t = ChargeTxt.Get()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f/S", static_cast<double>(value));
        t->text = buf;
    }
}

// Says that the merge level has an entry in GainSoList, not that the entry is set: it may be null,
// so callers still test the pointer.
bool BACmptGearWheel::ValidGain() const {
    BattleActor* u = Owner();
    int level = u && u->hierarchyCmpt ? u->hierarchyCmpt->Hierarchy() : 0;
    return level >= 0 && static_cast<size_t>(level) < GainSoList.size();
}

GainSO* BACmptGearWheel::CurGainSo() const {
    if (!ValidGain()) return nullptr;
    return GainSoList[static_cast<size_t>(Owner()->hierarchyCmpt->Hierarchy())].get();
}

void BACmptGearWheel::Turn(float delta, bool isTurn) {
    BattleActor* u = Owner();
    if (!u || !u->Runing()) return;
    // A step that has begun is not stopped from here. RotateBody clears the flag once the step is
    // complete, even if the pointer has moved on by then.
    if (!IsTurn) IsTurn = isTurn;
    // CanCharge needs LastChargeCD below 0. It starts at 0 and ChargeCooldown, which runs just for
    // Tower mode, takes it lower. A final value of 2 then gives 0.04 charge in an update of 0.02
    // seconds.
    if (CanCharge() && isTurn) {
        float amount = ChargeFinalValue() * delta;
        u->UpdateCharge(amount);
        if (u->hierarchyCmpt) u->hierarchyCmpt->SetChargeValue(u->hierarchyCmpt->ChargeValue() + amount);
    }
}

// Records the gain and applies its effect at once. RemoveGain must mirror each addition made here,
// or the totals drift with every group rebuild.
void BACmptGearWheel::AddGain(const std::shared_ptr<GainSO>& so) {
    if (!so) return;
    GainList.push_back(so);
    // The remaining time is kept beside the gain at the same index, since the gain object is
    // shared between wheels and can't count down for one of them.
    GainDurationList.push_back(so->Duration);
    if (auto* c = dynamic_cast<GainChargeSO*>(so.get())) {
        ChargeFactor += c->ChargeFactor;
        ChargeBaseValue += c->ChargeBaseValue;
    } else if (auto* p = dynamic_cast<GainPropertySO*>(so.get())) {
        // The type list and the two value lists run in parallel, so a new type adds a zero to
        // both. A flat and a scaled gain of one type share an index but are summed apart.
        auto it = std::find(PropertyTypeList.begin(), PropertyTypeList.end(), p->propertyType);
        size_t i = static_cast<size_t>(it - PropertyTypeList.begin());
        if (it == PropertyTypeList.end()) {
            PropertyTypeList.push_back(p->propertyType);
            PropertyBaseValue.push_back(0.0f);
            PropertyScaleValue.push_back(0.0f);
        }
        BACmpt_Property* prop = Owner() ? Owner()->propertyCmpt : nullptr;
        if (p->isBaseValue) {
            PropertyBaseValue[i] += p->propertyValue;
            if (prop) prop->ChangeProperty(p->propertyType, E_PropertyChangeType::Add, p->propertyValue, 0.0f);
        } else {
            PropertyScaleValue[i] += p->propertyValue;
            if (prop) prop->ChangeProperty(p->propertyType, E_PropertyChangeType::Add, 0.0f, p->propertyValue);
        }
    }
}

void BACmptGearWheel::RemoveGain(int index) {
    if (index < 0 || static_cast<size_t>(index) >= GainList.size()) return;
    // This copy keeps the gain alive after the erase below, as its values are still needed to undo
    // its effect.
    std::shared_ptr<GainSO> so = GainList[static_cast<size_t>(index)];
    GainList.erase(GainList.begin() + index);
    GainDurationList.erase(GainDurationList.begin() + index);
    if (auto* c = dynamic_cast<GainChargeSO*>(so.get())) {
        ChargeFactor -= c->ChargeFactor;
        ChargeBaseValue -= c->ChargeBaseValue;
    } else if (auto* p = dynamic_cast<GainPropertySO*>(so.get())) {
        auto it = std::find(PropertyTypeList.begin(), PropertyTypeList.end(), p->propertyType);
        // With no entry for the type there is no sum to reduce, and the property component is left
        // as it is.
        if (it == PropertyTypeList.end()) return;
        size_t i = static_cast<size_t>(it - PropertyTypeList.begin());
        BACmpt_Property* prop = Owner() ? Owner()->propertyCmpt : nullptr;
        if (p->isBaseValue) {
            PropertyBaseValue[i] -= p->propertyValue;
            if (prop) prop->ChangeProperty(p->propertyType, E_PropertyChangeType::Sub, p->propertyValue, 0.0f);
        } else {
            PropertyScaleValue[i] -= p->propertyValue;
            if (prop) prop->ChangeProperty(p->propertyType, E_PropertyChangeType::Sub, 0.0f, p->propertyValue);
        }
    }
}

// Takes gains back through RemoveGain, walking backwards so an erase doesn't move entries still to
// be visited. With all unset, just the gains of Duration 0 go and timed ones run on.
void BACmptGearWheel::Clear(bool all) {
    for (int i = static_cast<int>(GainList.size()) - 1; i >= 0; --i)
        if (all || GainList[static_cast<size_t>(i)]->Duration == 0.0f) RemoveGain(i);
}

// Empties the bookkeeping without undoing anything on the property component or in the charge
// totals; Clear is the way to take gains back from a wheel that stays in play.
void BACmptGearWheel::Release() {
    GainList.clear();
    GainDurationList.clear();
    PropertyTypeList.clear();
    PropertyBaseValue.clear();
    PropertyScaleValue.clear();
}

void BACmptGearWheel::ResetStep() {
    IsTurn = false;
    curAngle = 0.0f;
    // 360 is no sector number (those run from 0 to 7), so the first sector a source slows in
    // counts as new and sounds its click.
    curAngleDir = 360;
    LastChargeCD = 0.0f;
    chargeTime = 0.0f;
}

void BACmptGearWheel::OnIniting() {
    Release();
    // A pooled unit starts without the gear step or cooldown it left with.
    ResetStep();
    // The totals restart from the designer's values because Release drops the gains without
    // subtracting them.
    ChargeFactor = InitChargeFactor;
    ChargeBaseValue = InitChargeBaseValue;
    lastCD = 0.0f;
    group = nullptr;
    ChargeTxt.Reset();
    if (!chargeTxtPath.empty())
        if (engine::Transform* t = Trans()->Find(chargeTxtPath))
            ChargeTxt = t->gameObject()->GetComponent<engine::TextRenderer>();
}

// The group belongs to the system and may be destroyed later, so the pointer is dropped here. The
// wheel stays in the system's lists until the release queue is worked.
void BACmptGearWheel::OnRelease() {
    Release();
    ResetStep();
    group = nullptr;
}

void BACmptGearWheel::OnUpdate(float delta) {
    BattleActor* u = Owner();
    if (!u) return;
    RotateBody(delta);
    for (int i = static_cast<int>(GainList.size()) - 1; i >= 0; --i) {
        size_t k = static_cast<size_t>(i);
        // The test comes before the subtraction: a gain of 1 second in updates of 0.5 stands at
        // 0.5, then at 0, and is removed in the third.
        if (GainList[k]->Duration > 0.0f && GainDurationList[k] <= 0.0f) RemoveGain(i);
        // Removing the last entry leaves k just past the end, hence the second look at the size.
        if (k < GainDurationList.size()) GainDurationList[k] -= delta;
    }
    if (ValidGain()) {
        GainSO* cur = CurGainSo();
        // Timed gains are contributed from here, permanent ones during the flood. After a
        // contribution lastCD holds the gain's CD and must fall below 0 before the next.
        if (lastCD < 0.0f && cur && cur->Duration > 0.0f) {
            if (BattleSys_GearWheel* sys = BattleSys_GearWheel::Instance()) {
                // The gain goes to the source owning the group, and the rebuild right after hands
                // it to the members. That rebuild destroys the old groups, so a group pointer
                // taken before it is stale. A wheel without a group gives nothing but still starts
                // its cooldown.
                sys->AddGain(group, GainSoList[static_cast<size_t>(u->hierarchyCmpt->Hierarchy())]);
                lastCD = cur->CD;
                sys->RefreshGroup();
            } else {
                lastCD = cur->CD;
            }
        } else {
            lastCD -= delta;
        }
    }
    if (mode == E_GearWhellMode::Tower) {
        // The cooldown comes before firing, so UpdateFiring works with a charge value that has
        // already been held at zero where the cooldown asks for it.
        ChargeCooldown(delta);
        u = Owner();
        if (u && u->Runing() && Inited()) u->UpdateFiring(delta);
    }
    float rotation = BattleSys_GearWheel::Instance() ? BattleSys_GearWheel::Instance()->RotationAngle : 45.0f;
    // The cone opens RotationAngle to either side, so the pointer spends 2 * 45 / 360 = 0.25 of a
    // turn on one side. With a final value of 2 the shown average is 0.50 per second.
    SetChargeSpeed(rotation / 180.0f * ChargeFinalValue());
}

void BACmptGearWheel::ChargeCooldown(float delta) {
    BattleActor* u = Owner();
    // As long as CheckFire answers true the cooldown is held at its full length, so it starts to
    // run only afterwards.
    if (u->CheckFire()) {
        LastChargeCD = ChargeCD;
        chargeTime = 0.0f;
        return;
    }
    LastChargeCD -= delta;
    // The bound matches CanCharge: at exactly 0 the tower still can't charge. A ChargeCD of 0.5 in
    // updates of 0.2 leaves 0.3, 0.1 and -0.1, so charging opens with the third.
    if (LastChargeCD >= 0.0f) {
        chargeTime = 0.0f;
        if (u->hierarchyCmpt) u->hierarchyCmpt->SetChargeValue(0.0f);
    } else {
        chargeTime += delta;
    }
}

void BACmptGearWheel::RotateBody(float delta) {
    if (!IsTurn) return;
    BattleActor* u = Owner();
    BACmpt_Hierarchy* h = u->hierarchyCmpt;
    float step = rotateSpeed * delta * static_cast<float>(Dir());
    // Progress is counted in unsigned degrees and before a source is slowed below, so the length
    // of a step in time doesn't depend on the slowing.
    curAngle += std::fabs(step);
    bool ended = false;
    if (curAngle > minAngle) {
        IsTurn = false;
        // Cuts the overshoot off the last move. At 44 of 45 degrees a move of 3.6 reaches 47.6,
        // the excess is 2.6 and the body moves 1.0; a backward move is trimmed the same way.
        float excess = curAngle - minAngle;
        curAngle = 0.0f;
        step = step >= 0.0f ? step - excess : step + excess;
        ended = true;
    }
    if (mode == E_GearWhellMode::Source && h) {
        float r = h->Rot();
        if (r < 0.0f) r += 360.0f;
        // Two sectors of 45 degrees make up one side, and rotation grows counter-clockwise from
        // up. A rotation of 100 lies in sector 2 and so looks at the cell on the left; sectors 7
        // and 0 keep the default, the cell above.
        int sector = static_cast<int>(r / 45.0f);
        Vector2Int offset{0, -1};
        bool inRange = sector >= 0 && sector <= 7;
        if (sector == 1 || sector == 2) offset = {-1, 0};
        else if (sector == 3 || sector == 4) offset = {0, 1};
        else if (sector == 5 || sector == 6) offset = {1, 0};
        BattleActor* n = inRange ? UnitAt(Pos() + offset) : nullptr;
        // A source slows where it drives a neighbouring wheel and runs at full speed past empty
        // cells and other sources. A rotation outside the eight sectors counts as driving.
        bool modulate = !inRange;
        if (n && n->gearWheelCmpt) {
            E_GearWhellMode m = n->gearWheelCmpt->Mode();
            modulate = m != E_GearWhellMode::None && m != E_GearWhellMode::Source;
        }
        if (modulate) {
            float c = std::clamp(curve.Evaluate(r / 360.0f), 0.0f, 1.0f);
            // Blends between minSpeed and full speed by the curve: with minSpeed 0.8 and a curve
            // value of 0.5 the move is scaled by 0.9.
            step = step * minSpeed + step * (1.0f - minSpeed) * c;
            // The click is sent once on entering a sector, not on each update spent in it.
            if (sector != curAngleDir) EventModule::BroadCast<E_GameEvent::PlaySourceWheeelAudioClip>();
            curAngleDir = sector;
        }
    }
    if (!h) return;
    h->SetRot(h->Rot() + step);
    // A slowed source falls short of the full step, and rounding puts it back on the grid: 88
    // degrees becomes 45 * 2 = 90. With the default minSpeed of 0.8 it lags by at most 9 degrees,
    // well under the 22.5 at which it would snap back.
    if (ended) h->SetRot(minAngle * RoundEven(h->Rot() / minAngle));
}

// ---- system ----

void BattleSys_GearWheel::ReadFields(engine::FieldReader& r) {
    r.Read("RotationAngle", RotationAngle);
    r.Read("sourceWheelAudioClip1", sourceWheelAudioClip1);
    r.Read("sourceWheelAudioClip2", sourceWheelAudioClip2);
}

void BattleSys_GearWheel::Subscribe(bool on) {
    // A repeated call changes nothing, so initialising twice doesn't register the listeners twice.
    if (on == m_subscribed) return;
    m_subscribed = on;
    EventModule::SetListener<E_GameEvent::CreateTower, &BattleSys_GearWheel::OnCreateTower>(this, on);
    EventModule::SetListener<E_GameEvent::ReleaseTower, &BattleSys_GearWheel::OnReleaseTower>(this, on);
    EventModule::SetListener<E_GameEvent::ExitTower, &BattleSys_GearWheel::OnBoardChanged>(this, on);
    EventModule::SetListener<E_GameEvent::EnterTower, &BattleSys_GearWheel::OnBoardChanged>(this, on);
    EventModule::SetListener<E_GameEvent::ChangeTowerAD, &BattleSys_GearWheel::OnBoardChanged>(this, on);
    EventModule::SetListener<E_GameEvent::CombineTower, &BattleSys_GearWheel::OnBoardChanged>(this, on);
    EventModule::SetListener<E_GameEvent::PlaySourceWheeelAudioClip, &BattleSys_GearWheel::OnSourceWheelClick>(this, on);
}

void BattleSys_GearWheel::OnIniting() {
    OtherWhells.clear();
    SourceWhells.clear();
    AllWellGroup.clear();
    WellGroupOwner.clear();
    addBattleQueue.clear();
    releaseBattleQueue.clear();
    refreshGroup = false;
    lastSourceWheelAudioPlayCount = sourceWheelAudioPlayCount = 0;
    Subscribe(true);
}

void BattleSys_GearWheel::OnRelease() {
    // Listening ends first, so no event can queue a tower while the lists are being emptied.
    Subscribe(false);
    OtherWhells.clear();
    SourceWhells.clear();
    AllWellGroup.clear();
    WellGroupOwner.clear();
    addBattleQueue.clear();
    releaseBattleQueue.clear();
}

// The tower is registered at the next update, through a handle. If the handle no longer yields an
// actor by then, the entry is skipped.
void BattleSys_GearWheel::OnCreateTower(BattleActor* unit) { addBattleQueue.emplace_back(unit); }
// The unit is being released: its handle may already be void, so the queue
// keeps the actor itself until the next update.
void BattleSys_GearWheel::OnReleaseTower(BattleActor* unit) {
    if (!unit || !unit->gearWheelCmpt) return;
    releaseBattleQueue.push_back({unit->gearWheelCmpt, unit->gearWheelCmpt, unit->GUID()});
}

void BattleSys_GearWheel::ForgetWheel(const BACmptGearWheel* w) {
    bool removed = false;
    for (auto* list : {&SourceWhells, &OtherWhells}) {
        auto it = std::find(list->begin(), list->end(), w);
        if (it != list->end()) {
            list->erase(it);
            removed = true;
        }
    }
    // The wheel must leave the groups before the rebuild below, because ClearWellGroup calls into
    // each member and this one may already be destroyed.
    for (auto& g : AllWellGroup) std::erase(g->Whells, w);
    for (auto& o : WellGroupOwner)
        if (o == w) o = nullptr;
    std::erase(cacheWells, w);
    if (removed) RefreshGroup();
}

void BattleSys_GearWheel::AddWhell(BattleActor* unit) {
    if (!unit || !unit->gearWheelCmpt) return;
    BACmptGearWheel* w = unit->gearWheelCmpt;
    auto& list = w->Mode() == E_GearWhellMode::Source ? SourceWhells : OtherWhells;
    // A tower is grey until a flood reaches it from a source; the rebuild below takes the grey off
    // those it connects.
    if (w->Mode() != E_GearWhellMode::Source && unit->hierarchyCmpt) unit->hierarchyCmpt->SetBodyGray(true);
    if (std::find(list.begin(), list.end(), w) != list.end()) return;
    list.push_back(w);
    RefreshGroup();
}

void BattleSys_GearWheel::RemoveWhell(BattleActor* unit) {
    if (unit && unit->gearWheelCmpt) ForgetWheel(unit->gearWheelCmpt);
}

void BattleSys_GearWheel::ClearWellGroup() {
    for (size_t i = 0; i < AllWellGroup.size(); ++i) {
        // The source loses its permanent gains, which the next flood collects anew, but keeps
        // timed ones so that they survive the rebuild. It owns four groups and is cleared once for
        // each; the repeats find nothing left.
        if (i < WellGroupOwner.size() && WellGroupOwner[i]) WellGroupOwner[i]->Clear(false);
        for (BACmptGearWheel* w : AllWellGroup[i]->Whells) {
            w->Clear(true);
            w->PropertyTypeList.clear();
            w->PropertyBaseValue.clear();
            w->PropertyScaleValue.clear();
            if (BattleActor* u = w->Owner(); u && u->hierarchyCmpt) u->hierarchyCmpt->SetBodyGray(true);
            // This link has to go before the groups are destroyed below, or the wheel would point
            // at freed memory.
            w->SetGroup(nullptr);
        }
    }
    AllWellGroup.clear();
    WellGroupOwner.clear();
}

// Resets the flood's visited marks, touching just the cells that were marked.
void BattleSys_GearWheel::ClearDirty() {
    for (Grid* g : cacheGrids)
        if (g) g->IsDirty = false;
    cacheGrids.clear();
}

void BattleSys_GearWheel::RefreshGroup() {
    refreshGroup = false;
    cacheWells = SourceWhells;
    // Old gains are taken back before the flood adds them again; otherwise each rebuild would
    // stack them once more.
    ClearWellGroup();
    for (size_t k = 0; k < cacheWells.size(); ++k) {
        BACmptGearWheel* source = cacheWells[k];
        Vector2Int p = source->Pos();
        // Marks are cleared per source, not per side. A tower thus joins one group of a given
        // source at most, but can be in groups of several sources, and its own group pointer then
        // names the last one flooded.
        ClearDirty();
        // Each source has four consecutive groups, one per side: the source at position 2 uses 8
        // to 11, and its second side is 4 * 2 + 1 = 9.
        for (int s = 0; s < 4; ++s) AddWellToGroup(source, static_cast<int>(4 * k) + s, p + kSides[s]);
    }
    ClearDirty();
    // Contacts are counted once the floods are done and membership is settled. Any source beside a
    // member counts, not just the group's owner, so a single tower between two sources gives 2.
    for (auto& g : AllWellGroup)
        for (BACmptGearWheel* w : g->Whells)
            for (Vector2Int side : kSides) {
                BattleActor* n = UnitAt(w->Pos() + side);
                if (n && n->gearWheelCmpt && n->gearWheelCmpt->Mode() == E_GearWhellMode::Source) ++g->ChargeFactor;
            }
    auto& sync = TowerNeighbours::Get().syncWheelGain;
    for (size_t i = 0; i < AllWellGroup.size(); ++i) {
        BACmptGearWheel* owner = i < WellGroupOwner.size() ? WellGroupOwner[i] : nullptr;
        for (BACmptGearWheel* w : AllWellGroup[i]->Whells) {
            // One source owns the groups on all four of its sides, so a gain given by a tower on
            // one side also reaches the towers on the others.
            if (owner)
                for (size_t j = 0; j < owner->GainList.size(); ++j) w->AddGain(owner->GainList[j]);
            if (sync && w->Owner()) sync(*w->Owner());
        }
    }
}

void BattleSys_GearWheel::AddWellToGroup(BACmptGearWheel* source, int index, Vector2Int pos) {
    // A group is made even for a side with nothing on it, which keeps the index formula of
    // RefreshGroup valid.
    while (static_cast<int>(AllWellGroup.size()) <= index) {
        AllWellGroup.push_back(std::make_unique<GearWhellGroup>());
        WellGroupOwner.push_back(source);
    }
    BattleSys_Map* map = Map();
    if (!map || !map->ValidIndex(pos)) return;
    Grid* grid = map->GetGrid(pos);
    BattleActor* unit = grid ? grid->Battle() : nullptr;
    if (!unit || !unit->IsPlayer() || IsAD(*unit) || grid->IsDirty) return;
    // The mark is set before the recursion, so neighbours can't lead back here. It also bounds the
    // depth by the number of cells on the board.
    grid->IsDirty = true;
    cacheGrids.push_back(grid);
    BACmptGearWheel* w = unit->gearWheelCmpt;
    if (!w || w->Mode() == E_GearWhellMode::Source) return;
    GearWhellGroup* group = AllWellGroup[static_cast<size_t>(index)].get();
    group->Add(w);
    if (w->ValidGain()) {
        const auto& gain = w->GainSoList[static_cast<size_t>(unit->hierarchyCmpt->Hierarchy())];
        // Only permanent gains are gathered in the flood. A timed one would otherwise be given
        // again at each rebuild, whatever its CD.
        if (gain && gain->Duration == 0.0f && WellGroupOwner[static_cast<size_t>(index)])
            WellGroupOwner[static_cast<size_t>(index)]->AddGain(gain);
    }
    w->SetGroup(group);
    if (unit->hierarchyCmpt) unit->hierarchyCmpt->SetBodyGray(false);
    for (Vector2Int side : kSides) AddWellToGroup(source, index, pos + side);
}

void BattleSys_GearWheel::AddGain(GearWhellGroup* group, const std::shared_ptr<GainSO>& gain) {
    // The group is matched by address alone and not read, so null or a pointer to a destroyed
    // group that matches no current one simply gives nothing.
    for (size_t i = 0; i < AllWellGroup.size(); ++i)
        if (AllWellGroup[i].get() == group && i < WellGroupOwner.size() && WellGroupOwner[i]) {
            WellGroupOwner[i]->AddGain(gain);
            return;
        }
}

void BattleSys_GearWheel::Turn(Vector2Int pos, float delta, bool isTurn) {
    // A wheel told not to turn neither starts a step nor charges.
    if (!isTurn) return;
    BattleActor* unit = UnitAt(pos);
    if (!unit || !unit->gearWheelCmpt) return;
    BACmptGearWheel* w = unit->gearWheelCmpt;
    // Sources are turned by the update loop itself, so a source beside another source is not
    // driven a second time here.
    if (w->Mode() == E_GearWhellMode::Source || !w->Group()) return;
    GearWhellGroup* g = w->Group();
    // The whole group turns although the pointer faces just one member, which is how towers far
    // from the source get their charge.
    for (size_t i = 0; i < g->Whells.size(); ++i) g->Whells[i]->Turn(delta, isTurn);
}

void BattleSys_GearWheel::OnUpdate(float delta) {
    std::vector<BattleActorUnit> adds;
    // The queue is swapped out first, so a tower created while these are being added waits for the
    // next update and doesn't disturb the loop.
    adds.swap(addBattleQueue);
    for (auto& h : adds)
        if (BattleActor* u = h.Actor()) AddWhell(u);
    std::vector<Released> releases;
    releases.swap(releaseBattleQueue);
    for (auto& r : releases) {
        BACmptGearWheel* w = r.wheel.Get();
        // A pooled object that has become another unit since stays registered.
        if (w && w->Owner() && w->Owner()->GUID() != r.guid && w->Owner()->Inited()) continue;
        // The raw address still identifies the wheel in the lists when the object is gone and the
        // weak reference is empty.
        ForgetWheel(r.raw);
    }
    // However many board changes came in since the last update, they cost one rebuild, and none if
    // an addition or removal above has already done it.
    if (refreshGroup) RefreshGroup();
    // Screen directions with their cell offsets (cell y runs against world y).
    struct Side {
        engine::Vector2 dir;
        Vector2Int offset;
    };
    static const Side sides[4] = {{{0, 1}, {0, -1}}, {{0, -1}, {0, 1}}, {{1, 0}, {1, 0}}, {{-1, 0}, {-1, 0}}};
    // The cone's cosine is worked out again only when its angle changes.
    if (!m_cone || m_cone->Angle() != RotationAngle) m_cone.emplace(RotationAngle);
    const GearCone& cone = *m_cone;
    for (size_t i = 0; i < SourceWhells.size(); ++i) {
        BACmptGearWheel* s = SourceWhells[i];
        Vector2Int p = s->Pos();
        // A source is told to turn in each update, so a new step starts as soon as the last one
        // has ended.
        s->Turn(delta, true);
        float rot = s->Owner() && s->Owner()->hierarchyCmpt ? s->Owner()->hierarchyCmpt->Rot() : 0.0f;
        float rad = rot * engine::kDeg2Rad;
        // Rotation 0 points up and 90 points left, at (-1, 0), which agrees with the sectors in
        // RotateBody.
        engine::Vector2 pointer{-std::sin(rad), std::cos(rad)};
        for (const Side& side : sides) {
            // Rounding can push the product slightly past 1, where acos has no answer.
            float dot = std::clamp(pointer.x * side.dir.x + pointer.y * side.dir.y, -1.0f, 1.0f);
            // At a rotation of 30 the pointer is 30 degrees from up and 60 from left, so a cone of
            // 45 turns the cell above and not the one on the left.
            Turn(p + side.offset, delta, cone.Faces(dot));
        }
    }
    if (sourceWheelAudioPlayCount != lastSourceWheelAudioPlayCount) {
        lastSourceWheelAudioPlayCount = sourceWheelAudioPlayCount;
        // Several clicks in one update give one sound. The clips alternate by parity: a count of 1
        // plays the second, 2 the first.
        const std::string& clip = (sourceWheelAudioPlayCount % 2 != 0) ? sourceWheelAudioClip2 : sourceWheelAudioClip1;
        if (!clip.empty()) AudioUtil::PlayOneShot(clip, 0.15f);
    }
}

// ---- pointer cone ----

GearCone::GearCone(float angle) : m_angle(angle) {
    // The cosine falls steadily only from 0 to 180 degrees, so comparing cosines is valid just
    // there. Other angles go to acos, where a negative one faces nothing and one above 180 faces
    // everything.
    m_byCosine = angle >= 0.0f && angle <= 180.0f;
    if (m_byCosine) m_cos = std::cos(static_cast<double>(angle) * (3.14159265358979323846 / 180.0));
}

bool GearCone::Faces(float dot) const {
    // The angle grows at least as fast as the cosine falls, so a cosine this
    // far from the edge's puts the angle well beyond acos's rounding.
    constexpr double kEdge = 1e-4;
    if (m_byCosine) {
        // For 45 degrees the edge lies at about 0.7071: 0.70 is outside and 0.71 inside without
        // acos, while 0.70715 is too close and falls through to it.
        if (dot < m_cos - kEdge) return false;
        if (dot > m_cos + kEdge) return true;
    }
    return std::acos(dot) * engine::kRad2Deg <= m_angle;
}

// ---- charge bar ----

void BaCmpt_ChargeProgess::ReadFields(engine::FieldReader& r) {
    r.Read("fill", fillPath);
    r.Read("rate", rate);
}

void BaCmpt_ChargeProgess::OnIniting() {
    fillTrans.Reset();
    if (!fillPath.empty()) fillTrans = Trans()->Find(fillPath);
}

void BaCmpt_ChargeProgess::OnUpdate(float) {
    BattleActor* u = Owner();
    engine::Transform* fill = fillTrans.Get();
    if (!u || !fill || u->activeEmitterGroups.empty()) return;
    EmitterGroupBase* g = u->activeEmitterGroups.front().Get();
    // When the first emitter group is gone the bar keeps the size it last had.
    if (!g) return;
    float c = g->charge();
    fill->SetLocalScale({c, 1.0f, 1.0f});
    // Scaling shrinks the fill about its centre, so it is shifted to hold the left edge still.
    // With charge 0.25 and rate 0.5 the centre moves to -0.375 and the fill spans -0.5 to -0.25.
    fill->SetLocalPosition({(c - 1.0f) * rate, 0.0f, 0.0f});
}
