// Gear wheels and charging. Source wheels (units on the board's source-wheel
// cells) turn without pause; towers next to a source, or joined to one
// through other towers, form a group. Whenever the source's pointer faces the
// side where a group touches it, every member turns one gear step (45° by
// default) and charges its emitter groups; a charged tower fires through them.
//
// BACmptGearWheel is the unit's part (one per battle unit), BattleSys_GearWheel
// the battle's (groups, the flood that builds them, the source turns), and the
// GainSO family the designer gains that towers give their group.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/units/BattleActor.h"
#include "battle/units/BattleEnums.h"
#include "battle/units/BattleSys_Unit.h"
#include "config/records/Enums.h"
#include "engine/core/Math.h"
#include "engine/tween/AnimationCurve.h"
#include "framework/core/ActorComponent.h"
#include "framework/core/IUpdate.h"

namespace engine {
class TextRenderer;
class Transform;
}  // namespace engine
class Grid;
class BACmptGearWheel;

// A gain a unit gives its group: CD seconds between two contributions of a
// timed gain, lasting Duration seconds (0: while the group stands).
class GainSO {
public:
    virtual ~GainSO() = default;
    float CD = 0.0f;
    float Duration = 0.0f;
};
class GainChargeSO : public GainSO {
public:
    float ChargeFactor = 0.0f;
    float ChargeBaseValue = 0.0f;
};
class GainPropertySO : public GainSO {
public:
    cfg::E_PropertyType propertyType{};
    bool isBaseValue = false;
    float propertyValue = 0.0f;
};

class IGearWhell {
public:
    virtual ~IGearWhell() = default;
    virtual int Dir() const = 0;
    virtual class GearWhellGroup* Group() const = 0;
    virtual void SetGroup(GearWhellGroup* g) = 0;
    virtual int GroupIndex() const = 0;
    virtual void SetGroupIndex(int i) = 0;
    virtual engine::Vector2Int Pos() const = 0;
    virtual void SetPos(engine::Vector2Int p) = 0;
    virtual E_GearWhellMode Mode() const = 0;
    virtual void SetMode(E_GearWhellMode m) = 0;
    virtual void Turn(float delta, bool isTurn) = 0;
};

class GearWhellGroup {
public:
    std::vector<BACmptGearWheel*> Whells;
    int ChargeFactor = 0;
    void Add(BACmptGearWheel* w);
};

class BACmptGearWheel final : public ActorComponent<BattleActor>, public IGearWhell, public IUpdate {
public:
    BACmptGearWheel() = default;
    BACmptGearWheel(const BACmptGearWheel& o);

    // ---- designer ----
    std::vector<std::shared_ptr<GainSO>> GainSoList;  // index = merge level; null entries give nothing
    E_GearWhellMode mode = E_GearWhellMode::None;
    float rotateSpeed = 180.0f;
    float InitChargeFactor = 1.0f;
    float InitChargeBaseValue = 1.0f;
    float ChargeCD = 0.0f;
    float minAngle = 45.0f;
    float minSpeed = 0.8f;
    engine::AnimationCurve curve;
    std::string chargeTxtPath;  // object below the unit with the charge text ("" none)

    // ---- state ----
    float lastCD = 0.0f;
    int groupIndex = 0;
    GearWhellGroup* group = nullptr;
    float ChargeFactor = 1.0f;
    float ChargeBaseValue = 1.0f;
    float LastChargeCD = 0.0f;
    float chargeTime = 0.0f;
    std::vector<std::shared_ptr<GainSO>> GainList;
    std::vector<float> GainDurationList;
    std::vector<cfg::E_PropertyType> PropertyTypeList;
    std::vector<float> PropertyBaseValue, PropertyScaleValue;
    float chargeSpeed = -1.0f;
    engine::WeakRef<engine::TextRenderer> ChargeTxt;
    int curAngleDir = 360;
    bool IsTurn = false;
    float curAngle = 0.0f;

    // ---- IGearWhell ----
    int Dir() const override;
    GearWhellGroup* Group() const override { return group; }
    void SetGroup(GearWhellGroup* g) override { group = g; }
    int GroupIndex() const override { return groupIndex; }
    void SetGroupIndex(int i) override { groupIndex = i; }
    engine::Vector2Int Pos() const override;
    void SetPos(engine::Vector2Int p) override;
    E_GearWhellMode Mode() const override { return mode; }
    void SetMode(E_GearWhellMode m) override { mode = m; }
    void Turn(float delta, bool isTurn) override;

    bool CanCharge() const { return LastChargeCD < 0.0f; }
    float GroupChargeFactor() const;
    float ChargeFinalValue() const { return ChargeBaseValue * (ChargeFactor + GroupChargeFactor()); }
    float ChargeSpeed() const { return chargeSpeed; }
    void SetChargeSpeed(float value);
    float ChargeTime() const { return chargeTime; }
    void SetChargeTime(float value) { chargeTime = value; }
    bool ValidGain() const;
    GainSO* CurGainSo() const;
    void AddGain(const std::shared_ptr<GainSO>& so);
    void RemoveGain(int index);
    void Clear(bool all);
    void Release();

    // ---- component ----
    // Spawn and release both reset the gear step (IsTurn, curAngle, the
    // click sector) and the charge cooldown, so a pooled unit starts fresh.
    void OnIniting() override;
    void OnRelease() override;
    void OnUpdate(float delta) override;
    // Designer fields: "mode" (name or number), "rotateSpeed", "InitChargeFactor",
    // "InitChargeBaseValue", "ChargeCD", "minAngle", "minSpeed", "curve" (a list
    // of [time, value, inTangent, outTangent]), "ChargeTxt" (object path),
    // "GainSoList" (per level null or { "type": "GainChargeSO" | "GainPropertySO",
    // "CD", "Duration", and the kind's fields }).
    void ReadFields(engine::FieldReader& reader) override;

private:
    void RotateBody(float delta);
    void ResetStep();
    void ChargeCooldown(float delta);
};

// Whether a source's pointer faces a side: the angle between the pointer and
// the side's direction (given as their dot product, clamped to [-1, 1]) is at
// most the cone's angle in degrees. Clearly inside or outside the cone the
// cosine answers; near its edge the angle is taken itself, so the answer is
// always that of acos.
class GearCone {
public:
    explicit GearCone(float angle);
    bool Faces(float dot) const;
    float Angle() const { return m_angle; }

private:
    float m_angle;
    bool m_byCosine = false;
    double m_cos = 0.0;
};

class BattleSys_GearWheel : public BattleSystemBase<BattleSys_GearWheel>, public IUpdate {
public:
    BattleSys_GearWheel() = default;
    BattleSys_GearWheel(const BattleSys_GearWheel& o)
        : BattleSystemBase<BattleSys_GearWheel>(o),
          RotationAngle(o.RotationAngle),
          sourceWheelAudioClip1(o.sourceWheelAudioClip1),
          sourceWheelAudioClip2(o.sourceWheelAudioClip2) {}

    std::vector<BACmptGearWheel*> OtherWhells;
    std::vector<BACmptGearWheel*> SourceWhells;
    std::vector<std::unique_ptr<GearWhellGroup>> AllWellGroup;
    std::vector<BACmptGearWheel*> WellGroupOwner;
    float RotationAngle = 45.0f;
    std::vector<BACmptGearWheel*> cacheWells;
    std::vector<Grid*> cacheGrids;
    std::string sourceWheelAudioClip1, sourceWheelAudioClip2;
    int lastSourceWheelAudioPlayCount = 0;
    int sourceWheelAudioPlayCount = 0;
    std::vector<BattleActorUnit> addBattleQueue;
    // A released unit's wheel with the guid it had: the object may be reused
    // as a new unit, or destroyed, before the queue is worked.
    struct Released {
        engine::WeakRef<BACmptGearWheel> wheel;
        BACmptGearWheel* raw = nullptr;
        int32_t guid = 0;
    };
    std::vector<Released> releaseBattleQueue;
    bool refreshGroup = false;

    void AddWhell(BattleActor* unit);
    void RemoveWhell(BattleActor* unit);
    // Forgets a wheel without reading it (its object may be gone).
    void ForgetWheel(const BACmptGearWheel* wheel);
    void RefreshGroup();
    void AddGain(GearWhellGroup* group, const std::shared_ptr<GainSO>& gain);
    void AddWellToGroup(BACmptGearWheel* sourceWhell, int index, engine::Vector2Int pos);
    void ClearWellGroup();
    void ClearDirty();
    void Turn(engine::Vector2Int pos, float delta, bool isTurn);

    void OnIniting() override;
    void OnRelease() override;
    bool Enabled() const override { return BattleSystemBase<BattleSys_GearWheel>::Enabled(); }
    void OnUpdate(float delta) override;
    // Designer fields: "RotationAngle", "sourceWheelAudioClip1", "sourceWheelAudioClip2".
    void ReadFields(engine::FieldReader& reader) override;

    // Listeners.
    void OnCreateTower(BattleActor* unit);
    void OnReleaseTower(BattleActor* unit);
    void OnBoardChanged(BattleActor*) { refreshGroup = true; }
    void OnSourceWheelClick() { ++sourceWheelAudioPlayCount; }

private:
    void Subscribe(bool on);
    bool m_subscribed = false;
    std::optional<GearCone> m_cone;  // for RotationAngle
};

// The charge bar a unit template may carry: the fill grows from the left
// edge with the first active emitter group's charge.
class BaCmpt_ChargeProgess : public ActorComponent<BattleActor>, public IUpdate {
public:
    BaCmpt_ChargeProgess() = default;
    BaCmpt_ChargeProgess(const BaCmpt_ChargeProgess& o)
        : ActorComponent<BattleActor>(o), fillPath(o.fillPath), rate(o.rate) {}
    std::string fillPath;  // object below the unit holding the fill
    engine::WeakRef<engine::Transform> fillTrans;
    float rate = 0.5f;  // half the fill's width in world units
    void OnIniting() override;
    void OnUpdate(float delta) override;
    // Designer fields: "fill" (object path), "rate".
    void ReadFields(engine::FieldReader& reader) override;
};
