/*
 * Builds a unit's body from stacked layers, one per merge level, and keeps collider, gun, emitter
 * and events in step with the level. A level asked for lands in preHierarchy, SyncHierarchy takes
 * it over into hierarchy, and UpdateHierarchy moves showHierarchy towards it one layer at a time,
 * with OnUpdate finishing what is left. OnHierarchyValueChanged then fits everything that depends
 * on the level. Body scripts on the layers do the turning and tinting. OnIniting fills the layer
 * lists the other methods index, and OnRelease restores collider, angle and grey look for the next
 * spawn.
 */
#include "battle/board/BACmpt_Hierarchy.h"

#include "battle/board/BACmpt_GainTower.h"

#include <algorithm>
#include <cmath>

#include "battle/board/GearWheel.h"
#include "battle/board/TowerNeighbours.h"
#include "battle/units/BACmpt_Property.h"
#include "config/records/Enums.h"
#include "config/tables/Tables.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"
#include "foundation/AudioUtil.h"
#include "foundation/GameObjUitl.h"
#include "foundation/LogSystem.h"
#include "framework/events/EventModule.h"
#include "player/save/SaveDataModule.h"
#include "player/save/SaveRecords.h"

// ---- tower hooks ----

namespace {
// Binds the bullet-gain hook to the unit's gain-tower part; a unit without that part answers with
// an empty list. The list is returned by value, so the caller holds a copy.
TowerNeighbours TowerDefaults() {
    TowerNeighbours n;
    n.bulletBuffIDList = [](const BattleActor& u) {
        const BACmpt_GainTower* g = BACmpt_GainTower::Of(&u);
        return g ? g->BulletBuffIDList() : std::vector<std::string>{};
    };
    return n;
}
}  // namespace

TowerNeighbours& TowerNeighbours::Get() {
    static TowerNeighbours n = TowerDefaults();
    return n;
}
// Assigns into the one shared object, so a reference taken from Get() earlier stays valid and sees
// the defaults.
void TowerNeighbours::Reset() { Get() = TowerDefaults(); }

// ---- Body ----

namespace {
// Keeps the sign of its input: 390 becomes 30, but -30 stays -30.
float Mod360(float v) { return std::fmod(v, 360.0f); }
// The pointer leads into the renderer itself, so it may be used only while that renderer lives;
// callers check their weak reference first. A renderer of another class gives null and is never
// tinted.
engine::Color* RendererColor(engine::Renderer* r) {
    // Remembered per renderer class: the gray state may flip every frame.
    if (auto* s = engine::ComponentCast<engine::SpriteRenderer>(r)) return &s->color;
    if (auto* s = engine::ComponentCast<engine::ShapeRenderer>(r)) return &s->color;
    if (auto* s = engine::ComponentCast<engine::SkeletonAnimation>(r)) return &s->color;
    return nullptr;
}
}  // namespace

void Body::ReadFields(engine::FieldReader& reader) { reader.Read("angleOffset", angleOffset); }

// The colours found here are the base of every later tint, so they must be taken while the
// renderers still show their own.
void Body::Awake() {
    m_tints.clear();
    m_upright.clear();
    for (engine::Renderer* r : gameObject()->GetComponentsInChildren<engine::Renderer>(true)) {
        if (engine::Color* c = RendererColor(r)) m_tints.push_back({r, *c, c});
        if (engine::ComponentCast<engine::TextRenderer>(r)) m_upright.emplace_back(r->transform());
    }
}

void Body::SetAngle(float value) {
    angle = Mod360(value);
    if (angle == lastAngle) return;
    lastAngle = angle;
    // A hidden layer (a level the tower has not reached) takes its pose when
    // it is shown: nothing draws or reads it meanwhile.
    if (!isActiveAndEnabled()) {
        // Only the debt is noted, so many turns while hidden cost one pose in OnEnable, made from
        // the latest angle.
        m_poseOwed = true;
        return;
    }
    ApplyPose();
}

void Body::OnEnable() {
    if (!m_poseOwed) return;
    m_poseOwed = false;
    ApplyPose();
}

// Turns the transform by the angle plus its offset, in degrees, about negative z. The texts come
// second because their world rotation is set: turning the body afterwards would carry them along.
void Body::ApplyPose() {
    m_poseOwed = false;
    // The "Run" clip at (angle + offset) / 360 of its length: one full turn.
    float turn = AnimTime() / animatorEndTime * 360.0f;
    transform()->SetLocalEulerAngles({0.0f, 0.0f, -turn});
    // Only the body turns: its text keeps the unit's own upright.
    if (!m_upright.empty()) {
        const engine::Transform* parent = transform()->parent();
        const engine::Quaternion up = parent ? parent->rotation() : engine::Quaternion::identity();
        for (auto& w : m_upright)
            if (engine::Transform* t = w.Get()) t->SetRotation(up);
    }
}

// Puts the pose for the stored angle back; the angle itself is not set to 0.
void Body::ResetAngle() { ApplyPose(); }

void Body::SetGray(bool value) {
    gray = value;
    ApplyTint();
}

// 1 shows the body's own colours and 0 plain white. The value is kept beside the grey flag and
// both go through ApplyTint, so neither change wipes out the other.
void Body::SetFlash(float value) {
    flash = std::clamp(value, 0.0f, 1.0f);
    ApplyTint();
}

// Works from the colours taken in Awake, never from the shown ones, so repeated calls do not add
// up. Grey comes first, then white: pure red has a luminance of 0.3 and turns to grey 0.24, and a
// flash of 0.5 lifts that to 0.24 + 0.76 * 0.5 = 0.62. Alpha is left alone.
void Body::ApplyTint() {
    const float w = 1.0f - flash;
    for (Tint& t : m_tints) {
        if (!t.renderer.Get()) continue;
        engine::Color* c = t.shown;
        engine::Color base = t.color;
        if (gray) {
            float l = 0.3f * t.color.r + 0.59f * t.color.g + 0.11f * t.color.b;
            base = engine::Color{l * 0.8f, l * 0.8f, l * 0.8f, t.color.a};
        }
        *c = engine::Color{base.r + (1.0f - base.r) * w, base.g + (1.0f - base.g) * w, base.b + (1.0f - base.b) * w,
                           base.a};
    }
}

// ---- BACmpt_Hierarchy ----

void BACmpt_Hierarchy::ReadFields(engine::FieldReader& reader) {
    reader.Read("hierarchyHeight", hierarchyHeight);
    reader.Read("maxHierarchyScale", maxHierarchyScale);
}

// Layer i sits i times hierarchyHeight above the body's origin; an index outside the list is
// ignored.
void BACmpt_Hierarchy::LayLayer(int index) {
    if (index < 0 || static_cast<size_t>(index) >= BodyLayers.size()) return;
    if (engine::Transform* t = BodyLayers[static_cast<size_t>(index)].Get())
        t->SetLocalPosition({0.0f, hierarchyHeight * static_cast<float>(index), 0.0f});
}

// Runs at every spawn and rebuilds all lists from the object's tree. BodyLayers, m_layerBodies,
// BodyRenderers, bodyShaderLerp and m_flashTints share one index, the layer number, so each child
// of "Body" must add an entry to each.
void BACmpt_Hierarchy::OnIniting() {
    BattleActor* unit = Owner();
    engine::Transform* root = Trans();
    // Layers, their Body scripts and first renderers.
    BodyLayers.clear();
    Bodys.clear();
    BodyRenderers.clear();
    m_layerBodies.clear();
    body.Reset();
    if (engine::Transform* b = root->Find("Body")) {
        body = b;
        for (engine::Transform* layer : b->children()) {
            BodyLayers.emplace_back(layer);
            // This reference holds only until the next emplace_back on m_layerBodies, which comes
            // with the next layer.
            std::vector<engine::WeakRef<Body>>& own = m_layerBodies.emplace_back();
            for (Body* s : layer->gameObject()->GetComponentsInChildren<Body>(true)) {
                Bodys.emplace_back(s);
                own.emplace_back(s);
            }
            BodyRenderers.emplace_back(layer->gameObject()->GetComponentInChildren<engine::Renderer>(true));
        }
    }
    bodyShaderLerp.assign(BodyLayers.size(), 1.0f);
    m_flashTints.assign(BodyLayers.size(), {});
    // Sorting of every renderer (the unit's draw-order group) and the collider.
    m_sorting.clear();
    for (engine::Renderer* r : GO()->GetComponentsInChildren<engine::Renderer>(true))
        m_sorting.push_back({r, r->sortingLayerName, r->sortingOrder});
    capsuleCollider2D = GO()->GetComponent<engine::CapsuleCollider2D>();
    if (auto* c = capsuleCollider2D.Get()) {
        // The shape for level 0. OnHierarchyValueChanged enlarges from it and OnRelease puts it
        // back, so a pooled unit does not take a grown collider for its base here.
        colliderOffset = c->offset();
        colliderSize = c->size();
    }
    GunSprite.clear();
    Gun4.clear();
    Gun5.clear();
    gun.Reset();
    gun1_3_Root.Reset();
    gun4_Root.Reset();
    gun5_Root.Reset();
    subHierarchy = 0;
    if (unit && unit->IsPlayer()) {
        engine::Transform* g = root->Find("Gun");
        gun = g;
        if (g) {
            gun1_3_Root = g->Find("Gun1_3_Root");
            gun4_Root = g->Find("Gun4_Root");
            gun5_Root = g->Find("Gun5_Root");
        }
        auto collect = [this](engine::Transform* t) {
            if (!t) return;
            for (engine::Renderer* r : t->gameObject()->GetComponentsInChildren<engine::Renderer>(true))
                GunSprite.emplace_back(r);
        };
        // Child order matters: subHierarchy picks the variant by its index in Gun4 or Gun5.
        if (engine::Transform* t = gun4_Root.Get())
            for (engine::Transform* c : t->children()) Gun4.emplace_back(c);
        collect(gun1_3_Root.Get());
        collect(gun4_Root.Get());
        if (engine::Transform* t = gun5_Root.Get()) {
            collect(t);
            for (engine::Transform* c : t->children()) Gun5.emplace_back(c);
        }
        // The gun material of the gear-wheel system carries the charge
        // display; without materials the charge is kept in chargeValue.
        if (TowerSaveData* save = SaveDataModule::TowerSave(); save && unit->config) {
            TowerData data = save->GetTowerDataById(unit->config->Id, ETowerArchiveMode::All);
            // A negative saved index becomes 0, the first variant; without a save or a config it
            // is 0 as well.
            subHierarchy = std::max(0, data.FourthMergeIndex);
        }
    }
    oldSubHierarchy = subHierarchy;
    rot = 0.0f;
    preHierarchy = 0;
    // No level yet. SetHierarchy(0) below therefore counts as a change and runs through
    // SyncHierarchy, which announces a player's new tower; starting at 0 would make it return
    // early.
    hierarchy = -1;
    totalHierarchy = showHierarchy = static_cast<int>(BodyLayers.size()) - 1;
    for (int i = 0; i <= totalHierarchy; ++i) LayLayer(i);
    // Hides from the top down until only layer 0 is left: with five layers, 4, 3, 2 and 1 go and
    // showHierarchy ends at 0.
    for (int index = 0; index < totalHierarchy; ++index) {
        HideHierarchy();
        --showHierarchy;
        LayLayer(index);
    }
    SetHierarchy(0);
    if (unit && !unit->IsPlayer()) EventModule::BroadCast<E_GameEvent::CreateMonster>(unit);
}

void BACmpt_Hierarchy::OnInitEnd() {
    BattleActor* unit = Owner();
    towerID = unit && unit->config ? unit->config->Id : 0;
    SendToFront();
    // Cards played before this unit spawned sent their event without it, so it takes the current
    // sum here and listens for later changes.
    SetAddIntensifyBullet(BattleSys_AddIntensifyBulletEvent::Current());
    if (!m_listening) {
        EventModule::AddListener<E_GameEvent::AddIntensifyBulletEvent, &BACmpt_Hierarchy::OnAddIntensifyBulletEvent>(this);
        m_listening = true;
    }
}

void BACmpt_Hierarchy::OnRelease() {
    // The gear turn goes with the unit: a pooled body starts at angle 0.
    rot = 0.0f;
    // A hidden layer keeps this as an owed pose and takes it when next shown.
    for (auto& w : Bodys)
        if (Body* b = w.Get()) b->SetAngle(0.0f);
    if (auto* c = capsuleCollider2D.Get()) {
        c->SetOffset(colliderOffset);
        c->SetSize(colliderSize);
    }
    // Written straight to the field: the setter would run OnHierarchyValueChanged and update the
    // emitter of a unit that is leaving. Being empty again, it also lets the next OnInitEnd see a
    // running sum as a change.
    addIntensifyBullet = {};
    SetBodyGray(false);
    BattleActor* unit = Owner();
    if (unit && unit->IsPlayer()) EventModule::BroadCast<E_GameEvent::ReleaseTower>(unit);
    if (m_listening) {
        EventModule::RemoveListener<E_GameEvent::AddIntensifyBulletEvent, &BACmpt_Hierarchy::OnAddIntensifyBulletEvent>(
            this);
        m_listening = false;
    }
}

void BACmpt_Hierarchy::OnAddIntensifyBulletEvent(AddIntensifyBullet) {
    // The payload is one card's share; the sum is the accumulator's.
    SetAddIntensifyBullet(BattleSys_AddIntensifyBulletEvent::Current());
}

// Clamps the wanted level to the layers there are. A player's tower asked for level index 3, its
// fourth, only announces CombineingTower and returns with hierarchy unchanged; the level is taken
// over by the next SyncHierarchy, at the latest from OnUpdate. A Gift skips this step.
void BACmpt_Hierarchy::SetHierarchy(int value) {
    preHierarchy = std::clamp(value, 0, std::max(0, totalHierarchy));
    BattleActor* unit = Owner();
    if (unit && unit->IsPlayer() && preHierarchy == 3 && !Gift) {
        EventModule::BroadCast<E_GameEvent::CombineingTower>(unit);
        return;
    }
    SyncHierarchy();
}

void BACmpt_Hierarchy::SetSubHierarchy(int value) {
    if (value == subHierarchy) return;
    // SwitchVariant needs the former index to know which barrel to hide.
    oldSubHierarchy = subHierarchy;
    subHierarchy = value;
    OnHierarchyValueChanged();
}

// Takes the wanted level over. A rise to level 1 or more plays the merge animation; anything else,
// such as -1 to 0 at spawn or a fall, plays the birth animation. A Gift plays neither and reports
// no merge.
void BACmpt_Hierarchy::SyncHierarchy() {
    if (preHierarchy == hierarchy) return;
    BattleActor* unit = Owner();
    const bool player = unit && unit->IsPlayer();
    auto& n = TowerNeighbours::Get();
    if (!Gift && player && unit) {
        if (preHierarchy >= 1 && preHierarchy > hierarchy) {
            if (n.playCombineAnimation) n.playCombineAnimation(*unit);
            // Levels count from 0 here and from 1 in the report, so reaching level 1 is sent as 2.
            if (n.sendGamePlayMergeTower) n.sendGamePlayMergeTower(towerID, "merge_tower", preHierarchy + 1);
        } else if (n.playBirthAnimation) {
            n.playBirthAnimation(*unit);
        }
    }
    const int old = hierarchy;
    hierarchy = preHierarchy;
    // One step per level of difference: from 0 to 2, two calls show layers 1 and 2. A step that
    // CheckHierarchy refuses is left to OnUpdate.
    for (int i = std::abs(old - hierarchy); i > 0; --i) UpdateHierarchy();
    if (player && unit) {
        if (preHierarchy == 0) {
            // Listeners of this event and of CombineTower find the new level in hierarchy, but
            // collider and gun follow only in OnHierarchyValueChanged below.
            EventModule::BroadCast<E_GameEvent::CreateTower>(unit);
        } else {
            // The top level alone gets the larger scale; every other merged level is set back to
            // 1.
            float s = hierarchy >= totalHierarchy ? maxHierarchyScale : 1.0f;
            unit->transform()->SetLocalScale({s, s, 1.0f});
            EventModule::BroadCast<E_GameEvent::CombineTower>(unit);
        }
        VibrationUtil::DoubleVibrate(0.35f);
    }
    OnHierarchyValueChanged();
}

// Moves the shown stack by at most one layer. Going down hides the top layer before the counter
// drops, going up raises the counter before showing, because both helpers act on layer
// showHierarchy. Layer 0 is never hidden here.
void BACmpt_Hierarchy::UpdateHierarchy() {
    if (showHierarchy >= 1 && showHierarchy > hierarchy && CheckHierarchy(static_cast<float>(showHierarchy - 1))) {
        HideHierarchy();
        --showHierarchy;
    }
    if (showHierarchy < hierarchy && showHierarchy >= -1 && CheckHierarchy(static_cast<float>(showHierarchy + 1))) {
        ++showHierarchy;
        ShowHierarchy();
    }
}

// isShow chooses only the word in the log message; active does the work.
void BACmpt_Hierarchy::SetLayerActive(int index, bool active, bool isShow) {
    if (index < 0 || index > totalHierarchy || static_cast<size_t>(index) >= BodyLayers.size()) {
        LogUtil::Error(std::string(isShow ? "显示" : "隐藏") + std::to_string(index) + "失败");
        return;
    }
    if (engine::Transform* t = BodyLayers[static_cast<size_t>(index)].Get()) t->gameObject()->SetActive(active);
}
void BACmpt_Hierarchy::ShowHierarchy() { SetLayerActive(showHierarchy, true, true); }
void BACmpt_Hierarchy::HideHierarchy() { SetLayerActive(showHierarchy, false, false); }

// Hides the former variant, then shows the current one. When both are the same, as after a spawn,
// it ends up shown because hiding comes first. An index outside the list is logged and ends the
// switch at that point.
void BACmpt_Hierarchy::SwitchVariant(std::vector<engine::WeakRef<engine::Transform>>& variants) {
    const int count = static_cast<int>(variants.size());
    if (oldSubHierarchy < 0 || oldSubHierarchy >= count) {
        LogUtil::Error("炮管最大值为" + std::to_string(count) + "，前一个值为" + std::to_string(subHierarchy));
        return;
    }
    if (auto* t = variants[static_cast<size_t>(oldSubHierarchy)].Get()) Quarn::Engine::GameObjUitl::SetObjActive(t->gameObject(), false);
    if (subHierarchy < 0 || subHierarchy >= count) {
        LogUtil::Error("炮管最大值为" + std::to_string(count) + "，当前值为" + std::to_string(subHierarchy));
        return;
    }
    if (auto* t = variants[static_cast<size_t>(subHierarchy)].Get()) Quarn::Engine::GameObjUitl::SetObjActive(t->gameObject(), true);
}

// Fits everything that hangs on level, barrel variant or bullet bonus, which is why all three
// setters end here. The hook and the collider serve every unit; the gun part is for a player's
// unit with a gear wheel in Tower mode.
void BACmpt_Hierarchy::OnHierarchyValueChanged() {
    BattleActor* unit = Owner();
    if (!unit) return;
    if (auto& hook = TowerNeighbours::Get().onHierarchyValueChanged) hook(*unit);
    if (auto* c = capsuleCollider2D.Get()) {
        const float h = hierarchyHeight * static_cast<float>(hierarchy);
        // Growing by h and moving up by h / 2 keeps the lower edge in place: with a layer height
        // of 0.2, level 3 gives h = 0.6, so size y gains 0.6 and offset y gains 0.3. Starting from
        // the stored shape keeps repeated calls from adding up.
        c->SetOffset({colliderOffset.x, colliderOffset.y + h * 0.5f});
        c->SetSize({colliderSize.x, colliderSize.y + h});
    }
    if (!unit->IsPlayer() || !isValidHierarchy()) return;
    if (!unit->gearWheelCmpt || unit->gearWheelCmpt->Mode() != E_GearWhellMode::Tower) return;
    if (engine::Transform* g = gun.Get()) g->SetPosition(TopHierarchyWorldPosition());
    unit->UpdateEmitter(preHierarchy, SubHierarchy(), addIntensifyBullet.number);
    auto show = [](engine::WeakRef<engine::Transform>& w, bool on) {
        if (engine::Transform* t = w.Get()) Quarn::Engine::GameObjUitl::SetObjActive(t->gameObject(), on);
    };
    // Levels 0 to 2 share one gun root, level 3 has its own and higher levels use the last; only
    // the latter two have variants to pick from.
    if (hierarchy <= 2) {
        show(gun1_3_Root, true);
        show(gun4_Root, false);
        show(gun5_Root, false);
    } else if (hierarchy == 3) {
        show(gun1_3_Root, false);
        show(gun4_Root, true);
        show(gun5_Root, false);
        SwitchVariant(Gun4);
    } else {
        show(gun1_3_Root, false);
        show(gun4_Root, false);
        show(gun5_Root, true);
        SwitchVariant(Gun5);
    }
}

// The argument is not used: the layers are laid by the hierarchyHeight field, which must hold the
// new height before this call.
void BACmpt_Hierarchy::OnValueChangedHierarchyHeight(float) {
    for (int i = 0; i < static_cast<int>(BodyLayers.size()); ++i) LayLayer(i);
}

float BACmpt_Hierarchy::HPPercent() const {
    BattleActor* unit = Owner();
    if (!unit) return 0.0f;
    float hp = unit->Health(), max = unit->MaxHealth();
    // Also keeps a unit without maximum health from dividing by zero.
    if (hp == 0.0f || max == 0.0f) return 0.0f;
    return std::clamp(hp / max, 0.0f, 1.0f);
}

// Falls back to the unit's own position before the first level is set, when there is no such
// layer, or when the layer is gone.
engine::Vector3 BACmpt_Hierarchy::TopHierarchyWorldPosition() const {
    if (hierarchy >= 0 && static_cast<size_t>(hierarchy) < BodyLayers.size())
        if (engine::Transform* t = BodyLayers[static_cast<size_t>(hierarchy)].Get()) return t->position();
    return Trans() ? Trans()->position() : engine::Vector3{};
}

void BACmpt_Hierarchy::OweOrTurnBodies() {
    if (!engine::RenderSystem::OweUntilDrawn(this, m_bodiesOwed, &BACmpt_Hierarchy::TurnBodies)) TurnBodies();
}

void BACmpt_Hierarchy::TurnBodies() {
    m_bodiesOwed = false;
    BattleActor* unit = Owner();
    float offset = unit && unit->gearWheelCmpt && unit->gearWheelCmpt->Dir() == -1 ? 22.5f : 0.0f;
    for (auto& w : Bodys)
        if (Body* b = w.Get()) {
            // The offset goes first because SetAngle may pose the body at once, and that pose
            // includes the offset.
            b->SetAngleOffset(offset);
            b->SetAngle(rot);
        }
}

// Does nothing when the state is unchanged, so callers may set it every frame without recolouring
// all bodies.
void BACmpt_Hierarchy::SetBodyGray(bool value) {
    if (value == bodyGray) return;
    bodyGray = value;
    for (auto& w : Bodys)
        if (Body* b = w.Get()) b->SetGray(value);
}

void BACmpt_Hierarchy::SetAddIntensifyBullet(const AddIntensifyBullet& value) {
    if (value == addIntensifyBullet) return;
    addIntensifyBullet = value;
    OnHierarchyValueChanged();
}

void BACmpt_Hierarchy::SetBodyShaderLerp(int index, float value) {
    if (index < 0 || index > totalHierarchy || static_cast<size_t>(index) >= bodyShaderLerp.size()) return;
    const auto i = static_cast<size_t>(index);
    // Stored as given, even if the layer is gone; clamping to 0..1 happens where the colours are
    // mixed.
    bodyShaderLerp[i] = value;
    engine::Transform* layer = BodyLayers[i].Get();
    if (!layer) return;
    // A layer with body scripts whitens through them (they also keep the grey
    // look); a plain layer's colours are taken when it leaves 1 and given back
    // when it returns to 1.
    if (i < m_layerBodies.size()) {
        bool any = false;
        for (const engine::WeakRef<Body>& ref : m_layerBodies[i])
            if (Body* b = ref.Get(); b && !b->IsDestroyed()) {
                b->SetFlash(value);
                any = true;
            }
        if (any) return;
    }
    if (i >= m_flashTints.size()) m_flashTints.resize(i + 1);
    std::vector<FlashTint>& tints = m_flashTints[i];
    if (value >= 1.0f) {
        for (FlashTint& t : tints)
            if (t.renderer.Get()) *t.shown = t.color;
        tints.clear();
        return;
    }
    // Colours are read only on leaving 1. Reading them at each step would take an already whitened
    // colour for the layer's own, and the layer would never find its way back.
    if (tints.empty())
        for (engine::Renderer* r : layer->gameObject()->GetComponentsInChildren<engine::Renderer>(true))
            if (engine::Color* c = RendererColor(r)) tints.push_back({r, *c, c});
    // The share of white: a value of 0.25 gives 0.75, which lifts a channel of 0.4 to 0.4 + 0.6 *
    // 0.75 = 0.85.
    const float w = 1.0f - std::clamp(value, 0.0f, 1.0f);
    for (FlashTint& t : tints)
        if (t.renderer.Get())
            *t.shown = engine::Color{t.color.r + (1.0f - t.color.r) * w, t.color.g + (1.0f - t.color.g) * w,
                                   t.color.b + (1.0f - t.color.b) * w, t.color.a};
}

// Shifts each recorded order by -100, so 3 becomes -97 and the unit's parts keep their order among
// themselves. Counting from the record, a second call changes nothing.
void BACmpt_Hierarchy::SendToBack() {
    for (SortEntry& e : m_sorting)
        if (engine::Renderer* r = e.renderer.Get()) {
            r->sortingLayerName = "BackGround";
            r->sortingOrder = -100 + e.order;
        }
}

// Brings the recorded orders back, but puts every renderer on the "Unit" layer whatever layer it
// was recorded with.
void BACmpt_Hierarchy::SendToFront() {
    for (SortEntry& e : m_sorting)
        if (engine::Renderer* r = e.renderer.Get()) {
            r->sortingLayerName = "Unit";
            r->sortingOrder = e.order;
        }
}

// Monsters with exactly one of these tags have their level set from here each frame; for other
// units it only completes a level set elsewhere.
void BACmpt_Hierarchy::OnUpdate(float) {
    BattleActor* unit = Owner();
    if (unit && !unit->IsPlayer()) {
        const int32_t tags = unit->Tags();
        if (tags == static_cast<int32_t>(cfg::E_TagType::Boss)) {
            SetHierarchy(totalHierarchy);
        } else if (tags == static_cast<int32_t>(cfg::E_TagType::Little) ||
                   tags == static_cast<int32_t>(cfg::E_TagType::ZumaLittle)) {
            // The fraction is cut off: with five layers the top index is 4, so full health shows
            // level 4, 60 percent gives 2.4 and shows 2, and below 25 percent only layer 0 is
            // left.
            SetHierarchy(static_cast<int>(HPPercent() * static_cast<float>(totalHierarchy)));
        }
    }
    // Both have nothing to do while the shown layers match (most frames).
    if (preHierarchy != hierarchy) SyncHierarchy();
    // Closes a remaining gap by one layer per frame.
    if (showHierarchy != hierarchy) UpdateHierarchy();
}
