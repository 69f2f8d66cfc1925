// The effect kinds of the buffs. Signal effects act each time their group
// runs (tower-modifier broadcasts, lives and crystals, damage, flags,
// properties, visuals); continuous property effects give an addition to one
// unit property while their buff lasts; markers sit in the container for
// other rules to find; actions act on bullets and spawns. Effect objects
// belong to the shared asset and keep no state between runs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "battle/buffs/ActionGroup.h"
#include "battle/units/BattleConstants.h"
#include "battle/units/BattleEnums.h"
#include "battle/units/TowerModifierTypes.h"
#include "config/records/Enums.h"

// Reads the designer fields of one effect from its asset entry (BuffAsset.cpp).
class EffectFieldReader;

// Base of the effect classes that carry designer fields. Each concrete class has to supply
// ReadFields, usually through QX_EFFECT, or it stays abstract and cannot be created.
class ReadableEffect : public EffectBase {
public:
    // Not const, while Execute is: the fields are filled by this call and a later run can read but
    // not change them. That lets several buffs run the same effect object without disturbing one
    // another.
    virtual void ReadFields(EffectFieldReader& r) = 0;
};

// Gives a class its menu path, its display name and the declaration of ReadFields. The last line
// has no semicolon, so the use supplies it, and the body is defined elsewhere. The name is the
// text after the last slash: "buff/【行为】添加buff" gives "【行为】添加buff", and a path without a slash,
// such as "【行为】播放音效", is returned whole. The views point into a string literal, so they stay valid
// for the whole run.
#define QX_EFFECT(Class, Menu)                                              \
    static constexpr std::string_view kMenu = Menu;                        \
    std::string_view MenuPath() const override { return kMenu; }           \
    std::string_view ActionName() const override {                         \
        auto p = kMenu.rfind('/');                                         \
        return p == std::string_view::npos ? kMenu : kMenu.substr(p + 1);  \
    }                                                                      \
    void ReadFields(EffectFieldReader& r) override

// ---- intermediate bases ----
class EffectBase_ChangeProperty : public ReadableEffect {
public:
    // An entry starts with no property chosen and both deltas at zero, so a derived class has to
    // cope with None when the designer left the type out.
    cfg::E_PropertyType propertyType = cfg::E_PropertyType::None;
    E_PropertyChangeType propertyChangeType = E_PropertyChangeType::Add;
    float fixedDeltaValue = 0.0f;
    float rateDeltaValue = 0.0f;
    bool Editor_PropertyTypeInvalid() const;
protected:
    // Protected, so that a derived ReadFields can take in the four shared fields here and then add
    // its own.
    void ReadBase(EffectFieldReader& r);
};

// Same shape as EffectBase_ChangeProperty but keyed by the level's own property enum. The two are
// kept as separate bases, so a field added to one does not reach the other.
class EffectBase_ChangeLevelProp : public ReadableEffect {
public:
    E_LevelPropertyType propertyType = E_LevelPropertyType::None;
    E_PropertyChangeType propertyChangeType = E_PropertyChangeType::Add;
    float fixedDeltaValue = 0.0f;
    float rateDeltaValue = 0.0f;
protected:
    void ReadBase(EffectFieldReader& r);
};

// Base of the effects that are asked for a value instead of being run. They write nothing to the
// unit, so there is no change to undo when the buff goes: the addition ends once nobody asks for
// it.
class DynamicPropertyEffectBase : public ReadableEffect {
public:
    cfg::E_PropertyType propertyType = cfg::E_PropertyType::None;
    E_PropertyChangeType propertyChangeType = E_PropertyChangeType::Add;  // not consulted
    float fixedDeltaValue = 0.0f;  // hundredths
    float rateDeltaValue = 0.0f;   // hundredths
    // Deliberately empty: running the group must not change the unit, or the bonus would be
    // applied a second time beside GetPropertyAddition.
    void Execute(ActionExecuteArgs&) const override {}
    // Hands back two separate parts, fixed and rate, through the out parameters. The target is
    // const, so an implementation may look at the unit, for example at its health or tags, but has
    // no way to change it here.
    virtual void GetPropertyAddition(const BattleActor& target, float& outFixedAdditionValue,
                                     float& outRateAdditionValue) const = 0;
    bool Editor_PropertyTypeInvalid() const;
protected:
    void ReadBase(EffectFieldReader& r);
};

// Base of the markers. Execute does nothing, so a marker matters only by being present and by the
// fields it carries. The class is still abstract until a marker declares ReadFields.
class TagEffectBase : public ReadableEffect {
public:
    void Execute(ActionExecuteArgs&) const override {}
};

// ---- signal effects ----
class SignalEffect_AddIntensifyBulletbEvent final : public ReadableEffect {
public:
    AddIntensifyBullet bulletNumber;
    QX_EFFECT(SignalEffect_AddIntensifyBulletbEvent, "【海外】/【海外】增强子弹");
    void Execute(ActionExecuteArgs& args) const override;
};
class SignalEffect_BulletDamageCDEvent final : public ReadableEffect {
public:
    BulletDamageCD damageCD;
    QX_EFFECT(SignalEffect_BulletDamageCDEvent, "【海外】/【海外】子弹伤害间隔（全局）");
    void Execute(ActionExecuteArgs& args) const override;
};
class SignalEffect_AddCrystalEvent final : public ReadableEffect {
public:
    float Delay = 0.0f;
    int32_t Crystal = 0;
    QX_EFFECT(SignalEffect_AddCrystalEvent, "【海外】/【海外】延时增加水晶");
    // Overridden class by class: an effect that does not declare OneShot, such as
    // SignalEffect_Damaged, keeps the answer of EffectBase. Decide on it when adding an effect
    // that grants or spawns something.
    bool OneShot() const override { return true; }
    void Execute(ActionExecuteArgs& args) const override;
};
class SignalEffect_ChangedHPEvent final : public ReadableEffect {
public:
    EPlayerLiveChangedEventMode mode = EPlayerLiveChangedEventMode::Greater;
    int32_t hp = 0;
    int32_t crystal = 0;
    // True for any nonzero hp, negative values included; the default 0 gives false.
    bool HpError() const { return hp != 0; }
    QX_EFFECT(SignalEffect_ChangedHPEvent, "【海外】/【海外】血量变化时获得水晶");
    void Execute(ActionExecuteArgs& args) const override;
};
class SignalEffect_AddBuff final : public ReadableEffect {
public:
    std::string bufffId;
    QX_EFFECT(SignalEffect_AddBuff, "buff/【行为】添加buff");
    void Execute(ActionExecuteArgs& args) const override;
};
// Finds its buff by id alone, since the effect keeps no handle to what SignalEffect_AddBuff
// created. The two ids must therefore be spelled alike in the asset.
class SignalEffect_RemoveBuff final : public ReadableEffect {
public:
    std::string bufffId;
    QX_EFFECT(SignalEffect_RemoveBuff, "buff/【行为】移除buff");
    void Execute(ActionExecuteArgs& args) const override;
};
class SignalEffect_AddDiamond final : public ReadableEffect {
public:
    int32_t Count = 0;
    QX_EFFECT(SignalEffect_AddDiamond, "【行为】/【行为】添加晶石");
    bool OneShot() const override { return true; }
    void Execute(ActionExecuteArgs& args) const override;
};
class SignalEffect_AddHP final : public ReadableEffect {
public:
    int32_t HPCount = 0;
    QX_EFFECT(SignalEffect_AddHP, "【行为】/【行为】添加血量");
    bool OneShot() const override { return true; }
    void Execute(ActionExecuteArgs& args) const override;
};
class SignalEffect_AddVFX final : public ReadableEffect {
public:
    std::string VFXRes;
    std::string BindTransName;
    bool IsBindToNode = false;
    // The negative default cannot be a real duration, so an entry that leaves the time out can be
    // told from one that sets 0.
    float KillTime = -1.0f;
    QX_EFFECT(SignalEffect_AddVFX, "表现/【特效】创建VFX");
    void Execute(ActionExecuteArgs& args) const override;
};
class SignalEffect_RemoveVFX final : public ReadableEffect {
public:
    // The visual is named by its resource, because the shared effect object cannot remember the
    // instance that SignalEffect_AddVFX made.
    std::string VFXRes;
    QX_EFFECT(SignalEffect_RemoveVFX, "表现/【特效】移除VFX");
    void Execute(ActionExecuteArgs& args) const override;
};
// The one class without a menu entry: its display name is its class name.
class SignalEffect_BattleFlag final : public ReadableEffect {
public:
    E_BattleFlagType BattleFlagType = E_BattleFlagType::None;
    E_PropertyChangeType ChangeType = E_PropertyChangeType::Add;
    static constexpr std::string_view kMenu = "";
    // Written by hand instead of through QX_EFFECT, which would cut the name out of the menu path.
    // MenuPath is not overridden either, so it keeps the answer of EffectBase.
    std::string_view ActionName() const override { return "SignalEffect_BattleFlag"; }
    void ReadFields(EffectFieldReader& r) override;
    void Execute(ActionExecuteArgs& args) const override;
};
class SignalEffect_ChangeFlag final : public ReadableEffect {
public:
    E_BattleFlagType battleFlag = E_BattleFlagType::None;
    E_PropertyChangeType changeType = E_PropertyChangeType::Add;
    bool autoRemove = false;
    QX_EFFECT(SignalEffect_ChangeFlag, "属性和数值/【行为】设置战斗标记");
    void Execute(ActionExecuteArgs& args) const override;
    // The one effect here with a hook for the end of its buff. As the method is const and the
    // object is shared, whatever it undoes must be found from the arguments and the designer
    // fields.
    void OnBuffRemove(ActionExecuteArgs& args) const override;
};
class SignalEffect_ChangeLevelProperty final : public EffectBase_ChangeLevelProp {
public:
    QX_EFFECT(SignalEffect_ChangeLevelProperty, "属性和数值/【行为】修改全局属性（作用在关卡上）");
    void Execute(ActionExecuteArgs& args) const override;
};
// Has no OnBuffRemove, so nothing in this class takes the change back when the buff ends. For a
// change that goes away with the buff, use DynamicProperty_ChangeProperty.
class SignalEffect_ChangeProperty final : public EffectBase_ChangeProperty {
public:
    QX_EFFECT(SignalEffect_ChangeProperty, "属性和数值/【行为】修改属性(永久修改)");
    void Execute(ActionExecuteArgs& args) const override;
};
class SignalEffect_Damaged final : public ReadableEffect {
public:
    float damageFactor = 1.0f;
    cfg::E_DamageType damageType = cfg::E_DamageType::Normal;
    QX_EFFECT(SignalEffect_Damaged, "属性和数值/【行为】受到伤害");
    void Execute(ActionExecuteArgs& args) const override;
};
class SignalEffect_DamagedTotalDot final : public ReadableEffect {
public:
    // The shortest time between two shares when a cooldown card shortens the
    // interval: a share never becomes zero because of the card.
    static constexpr float kMinInterval = 0.05f;
    // Scales each share after it has been split off: at 1.5, a share of 20 asks for 30 damage. The
    // default 1 passes the share on unchanged.
    float damageFactor = 1.0f;
    cfg::E_DamageType damageType = cfg::E_DamageType::Normal;
    QX_EFFECT(SignalEffect_DamagedTotalDot, "属性和数值/【行为】受到总体DOT伤害");
    // The progress of the dot has to live in the buff: NextShare is static and takes the buff by
    // non-const reference, so two units under the same asset each count down their own total.
    void Execute(ActionExecuteArgs& args) const override;
    // The next share of the buff's dot total (and the bookkeeping that goes
    // with it); the damage it asks for is factor × share.
    static int NextShare(Buff& buff, cfg::E_DamageType damageType);
};
class SignalEffect_LogMsg final : public ReadableEffect {
public:
    std::string msg = "log message";
    QX_EFFECT(SignalEffect_LogMsg, "调试/【行为】输出日志");
    void Execute(ActionExecuteArgs& args) const override;
};
class SignalEffect_PlaySound final : public ReadableEffect {
public:
    std::string resPath = "log message";
    QX_EFFECT(SignalEffect_PlaySound, "【行为】播放音效");
    bool OneShot() const override { return true; }
    void Execute(ActionExecuteArgs& args) const override;
};
class SignalEffect_RefreshThreeForOneEvent final : public ReadableEffect {
public:
    int32_t crystal = 0;
    int32_t minQuality = 0;
    int32_t maxQuality = 0;
    QX_EFFECT(SignalEffect_RefreshThreeForOneEvent, "【海外】/【海外】刷新三选一");
    bool OneShot() const override { return true; }
    void Execute(ActionExecuteArgs& args) const override;
};
class SignalEffect_OneHierarchyTowerPropertyEvent final : public ReadableEffect {
public:
    ETowerNumberMode mode = ETowerNumberMode::Greater;
    // BACmpt_UpgradeAndCombine adds the one-layer bonus only to a tower whose hierarchy reads 0,
    // because levels count from zero there.
    TowerProperty property;
    QX_EFFECT(SignalEffect_OneHierarchyTowerPropertyEvent, "【海外】/【海外】一层防御塔数量");
    void Execute(ActionExecuteArgs& args) const override;
};
class SignalEffect_SellAllTowerEvent final : public ReadableEffect {
public:
    std::vector<int32_t> uuids;
    // These four values cover the same stats as the fields of TowerProperty: attack, range, speed
    // and interval.
    float ScaleATK = 0.0f;
    float AttackRange = 0.0f;
    float AttackSpeed = 0.0f;
    float AttackInterval = 0.0f;
    QX_EFFECT(SignalEffect_SellAllTowerEvent, "【海外】/【海外】出售所有防御塔");
    bool OneShot() const override { return true; }
    void Execute(ActionExecuteArgs& args) const override;
};
class SignalEffect_TowerAddHierarchyEvent final : public ReadableEffect {
public:
    int32_t hierarchy = 0;
    QX_EFFECT(SignalEffect_TowerAddHierarchyEvent, "【海外】/【海外】随机一个防御塔增加层数");
    bool OneShot() const override { return true; }
    void Execute(ActionExecuteArgs& args) const override;
};
class SignalEffect_TowerCombineEvent final : public ReadableEffect {
public:
    // The round brackets matter: (5, 0.0f) makes five zeros, while braces would make a list of the
    // two numbers 5 and 0.
    std::vector<float> weights = std::vector<float>(5, 0.0f);
    std::vector<int32_t> addHierarch = std::vector<int32_t>(5, 0);
    QX_EFFECT(SignalEffect_TowerCombineEvent, "【海外】/【海外】防御塔合成概率");
    void Execute(ActionExecuteArgs& args) const override;
};
class SignalEffect_TowerDistanceEvent final : public ReadableEffect {
public:
    // A tower takes one side only: Resum asks for the Exist bonus when the tower has a neighbour
    // on the board and for the None bonus otherwise.
    ETowerDistanceMode mode = ETowerDistanceMode::Exist;
    TowerProperty property;
    QX_EFFECT(SignalEffect_TowerDistanceEvent, "【海外】/【海外】防御塔周围");
    void Execute(ActionExecuteArgs& args) const override;
};
class SignalEffect_TowerHierarchyNumberEvent final : public ReadableEffect {
public:
    // Resum asks for this kind of bonus with the tower's own hierarchy, so towers of different
    // levels can get different sums from the same event system.
    TowerHierarchyNumber hierarchyNumber;
    QX_EFFECT(SignalEffect_TowerHierarchyNumberEvent, "【海外】/【海外】防御塔层数和数量");
    void Execute(ActionExecuteArgs& args) const override;
};
class SignalEffect_TowerNumberEvent final : public ReadableEffect {
public:
    ETowerNumberMode mode = ETowerNumberMode::Greater;
    int32_t Count = 0;
    // Resum adds the tower-number bonus without testing level or position, so it reaches every
    // valid board tower alike.
    TowerProperty property;
    QX_EFFECT(SignalEffect_TowerNumberEvent, "【海外】/【海外】防御塔数量(总数)");
    void Execute(ActionExecuteArgs& args) const override;
};
class SignalEffect_TowerPropertyEvent final : public ReadableEffect {
public:
    // Round brackets again, for five default entries. Resum asks for the bonus at the tower's
    // current hierarchy, so a merge can move a tower to another entry and needs a new sum.
    std::vector<TowerProperty> property = std::vector<TowerProperty>(5);  // one per merge level
    QX_EFFECT(SignalEffect_TowerPropertyEvent, "【海外】/【海外】修改防御塔属性");
    void Execute(ActionExecuteArgs& args) const override;
};
class SignalEffect_TowerRandomAcquireEvent final : public ReadableEffect {
public:
    // Braces here list the values themselves. They add up to 1.0, so as weights slots 1, 2 and 3
    // stand for 10, 20 and 70 percent, and slots 0 and 4 for nothing.
    std::vector<float> weights{0.0f, 0.1f, 0.2f, 0.7f, 0.0f};
    std::vector<int32_t> durationList = std::vector<int32_t>(5, 0);
    QX_EFFECT(SignalEffect_TowerRandomAcquireEvent, "【海外】/【海外】获得防御塔");
    bool OneShot() const override { return true; }
    void Execute(ActionExecuteArgs& args) const override;
};
class SignalEffect_WaveEvent final : public ReadableEffect {
public:
    WaveEventData waveEventData;
    QX_EFFECT(SignalEffect_WaveEvent, "【海外】/【海外】每个波次");
    void Execute(ActionExecuteArgs& args) const override;
};

// ---- continuous property effects ----
class DurationEffect_LackHpAddProperty : public DynamicPropertyEffectBase {
public:
    float lackHpPercent = 1.0f;
    QX_EFFECT(DurationEffect_LackHpAddProperty, "属性和数值/【效果】损失血量增加属性");
    void GetPropertyAddition(const BattleActor& target, float& outFixed, float& outRate) const override;
};
// Adds nothing to its base, so both classes report the same menu path and action name; only the
// class itself tells them apart. This is why the base is not final.
class DynamicProperty_LackHpAddProperty final : public DurationEffect_LackHpAddProperty {};
class DynamicProperty_ChangeProperty final : public DynamicPropertyEffectBase {
public:
    QX_EFFECT(DynamicProperty_ChangeProperty, "属性和数值/【效果】修改属性(跟随buff移除)");
    void GetPropertyAddition(const BattleActor& target, float& outFixed, float& outRate) const override;
};
class DynamicProperty_AddPropertyByTag final : public DynamicPropertyEffectBase {
public:
    // A mask can hold several tags at once: the bits 1 and 4 together give 5. Combine tags with a
    // bitwise or, not by listing them.
    int32_t tag = 0;  // E_TagType mask
    QX_EFFECT(DynamicProperty_AddPropertyByTag, "属性和数值/【效果】根据标签增加属性");
    void GetPropertyAddition(const BattleActor& target, float& outFixed, float& outRate) const override;
};

// ---- markers ----
class TagEffect_ChangeDmgByTag final : public TagEffectBase {
public:
    // Also a mask, so one marker can cover several tags with the same fixed and rate additions.
    int32_t tag = 0;  // E_TagType mask
    float fixedAdditionDamage = 0.0f;
    float rateAdditionDamage = 0.0f;  // percent
    QX_EFFECT(TagEffect_ChangeDmgByTag, "属性和数值/【效果】根据标签增加伤害");
};
// No rule of the battle looks for this marker.
class TagEffect_AddShieldWhenNewRoom final : public TagEffectBase {
public:
    QX_EFFECT(TagEffect_AddShieldWhenNewRoom, "属性和数值/【效果】进入新房间后增加护盾");
};

// ---- actions on bullets and spawns ----
class Action_DestroyBullet final : public ReadableEffect {
public:
    // Has no designer fields, yet ReadFields must still exist, since it is pure virtual in the
    // base. The bullet to act on can only come from the arguments.
    QX_EFFECT(Action_DestroyBullet, "子弹/【行为】销毁子弹");
    void Execute(ActionExecuteArgs& args) const override;
};
// The numbers are written out and the underlying type is fixed, so reordering the names leaves the
// value of each unchanged.
enum class E_BulletTarget : int32_t { None = 0, AttackTarget = 1, RandomInRange = 2, SpellTarget = 3 };
// Spawns nothing (the configuration bullets' weapon path is not used by the battle).
class Action_SpawnBullet final : public ReadableEffect {
public:
    std::string bulletId;
    E_VariableType_Vector3 varPos = E_VariableType_Vector3::None;
    E_VariableType_Vector3 varRot = E_VariableType_Vector3::None;
    int32_t weaponIdx = 0;
    E_BulletTarget bulletTarget = E_BulletTarget::None;
    float randomTargetRadius = 3.0f;
    int32_t randomUnitNum = 1;
    QX_EFFECT(Action_SpawnBullet, "子弹/【行为】生成子弹");
    void Execute(ActionExecuteArgs&) const override {}
};
// Checks its object and spawns nothing.
class Action_SpawnMonster final : public ReadableEffect {
public:
    std::string monsterId;
    E_VariableType_Vector3 varPos = E_VariableType_Vector3::None;
    engine::Vector2 distRange;
    engine::Vector2 angleRange;
    engine::Vector2 posOffset;
    bool enemyCamp = false;
    QX_EFFECT(Action_SpawnMonster, "单位/【行为】生成单位");
    void Execute(ActionExecuteArgs& args) const override;
};

#undef QX_EFFECT
