// The gain-tower part of every battle unit. On a gain tower it holds what the
// tower hands to the ordinary towers on the four cells beside it at each merge
// level: a buff on the tower itself or a buff its bullets carry. On an
// ordinary tower it holds what the tower currently receives. Which neighbours
// receive what, and when, is decided by the gain-tower system of the battle
// (BattleSys_GainTower); this component only adds and removes.
//
// Tower gains go into the unit's buff container (one layer each, no damage
// over time); bullet gains are listed, and every bullet the tower launches
// carries a copy of that list as its extra buffs. The same gain received twice
// is listed twice and gives two layers; removing it once leaves one.
//
// Designer fields (template): "gainBuff", up to five entries, index = merge
// level 0..4, each { "targe": "None" | "Bullet" | "Tower", "Config": <buff id> }
// (the buff id is the buff behaviour's asset name, also its buff-table key);
// "JoinLinePrefab", the address of the link-line template (empty: no lines).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "battle/units/BattleActor.h"
#include "engine/core/Math.h"
#include "framework/core/ActorComponent.h"

namespace engine {
class GameObject;
}

enum class EGainTarge : int32_t { None = 0, Bullet = 1, Tower = 2 };

// One gain: where it goes and the buff behaviour it hands over, by name.
struct GainTowerBuff {
    EGainTarge targe = EGainTarge::None;
    std::string Config;  // the buff behaviour's asset name (its buff id); empty: none

    const std::string& BuffId() const { return Config; }
    bool operator==(const GainTowerBuff& o) const = default;
};

class BACmpt_GainTower : public ActorComponent<BattleActor> {
public:
    static constexpr int kLevels = 5;
    static constexpr int kLines = 4;

    BACmpt_GainTower() = default;
    BACmpt_GainTower(const BACmpt_GainTower& o)
        : ActorComponent<BattleActor>(o), gainBuff(o.gainBuff), JoinLinePrefab(o.JoinLinePrefab) {}

    // ---- designer ----
    std::array<GainTowerBuff, kLevels> gainBuff{};
    std::string JoinLinePrefab;

    // ---- received ----
    std::vector<std::string> towerBuffIDList;
    std::vector<std::string> bulletBuffIDList;
    std::vector<GainTowerBuff> towerbuffConfigList;
    std::vector<GainTowerBuff> bulletBuffConfigList;

    // ---- link lines (drawn on the battle page; nothing in the game draws them yet) ----
    struct JoinLine {
        engine::WeakRef<engine::GameObject> line;
        engine::Vector2 start, end;  // page coordinates
    };
    std::vector<JoinLine> joinLineList;
    std::vector<engine::WeakRef<BattleActor>> JoinLineTower;

    // The entry of the owner's requested merge level (entry 0 without an
    // owner or merge-level part; a level outside 0..4 is clamped).
    const GainTowerBuff& GainBuff() const;
    void SetGainBuff(const GainTowerBuff& gain);
    // The current level's entry hands something over.
    bool IsGainTower() const;
    // Some level's entry hands something over (the template makes a gain tower).
    bool HasAnyGain() const;
    const std::vector<std::string>& BulletBuffIDList() const { return bulletBuffIDList; }
    const std::vector<std::string>& TowerBuffIDList() const { return towerBuffIDList; }

    void AddBuff(const GainTowerBuff& gain);
    // Removes the first occurrence of the gain (and one buff layer for a tower gain).
    void RemoveBuff(const GainTowerBuff& gain);
    // Every received tower gain, then every bullet gain, each from the last to the first.
    void RemoveAllBuff();

    // Shows link line `index` from this tower to the player unit on the cell,
    // when that unit is neither a gain tower nor inside an advertisement bubble.
    void AddTower(engine::Vector2Int pos, int index);
    void OnCreateTower(BattleActor*) {}
    void OnReleaseTower(BattleActor*) {}
    void OnEnterTower(BattleActor*) {}
    void OnExitTower(BattleActor* unit);
    void RefreshLine() {}
    bool LineShown(int index) const;

    void OnIniting() override;
    void OnRelease() override;
    void ReadFields(engine::FieldReader& reader) override;

    static BACmpt_GainTower* Of(const BattleActor* unit) { return unit ? unit->gainTowerCmpt : nullptr; }
    // The unit shows its advertisement bubble (the view's flag, or the
    // tower hook's answer when one is bound).
    static bool ShowsAD(const BattleActor& unit);
    // The unit is a gain tower at its current level.
    static bool IsGainTower(const BattleActor* unit);

private:
    size_t LevelIndex() const;
    void Listen(bool on);
    void HideLines();
    bool m_listening = false;
};
