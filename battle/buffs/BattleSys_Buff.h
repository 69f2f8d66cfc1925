// The battle's own buffs: the buff of every card the player picks, the buffs
// restored with a saved battle and those added from the developer console.
// They run like a unit's buffs (same pooled Buff record, layers, timers,
// triggers, action groups and effects) with the battle game mode as the agent
// of their effects, so effects that only broadcast need no unit and effects
// that act on a unit find none and report it. Nothing is folded: a battle has
// no property store.
//
// Beside them the system keeps a registry of battle-wide layer counts, fed by
// the AddGlobalBuff and RemoveGlobalBuff events, which it pushes onto every
// present unit and every unit born later.
//
// A level jump or restart drops the battle's buffs without triggers, like
// every other card effect: a card picked on the old level neither keeps acting
// nor comes back with a saved battle of the new one.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/buffs/ActionGroup.h"
#include "battle/buffs/ActorCmpt_Buff.h"
#include "framework/core/GameModeBase.h"

class TagEffectBase;
class DynamicPropertyEffectBase;
class BattleActor;
class BattleDigestHasher;

struct GainInfo {
    std::string BuffID;
    int GainLayer = 1;
};

class BattleSys_Buff : public GameModeComponentBase<BattleSys_Buff> {
public:
    static constexpr int BUFF_LIST_INIT_LENGTH = 100;

    BattleSys_Buff() = default;
    BattleSys_Buff(const BattleSys_Buff& o) : GameModeComponentBase<BattleSys_Buff>(o) {}
    ~BattleSys_Buff() override = default;

    // The registry, in the order its entries were made.
    std::vector<GainInfo> GlobalBuff;

    // Adds `originLayer` layers of a battle buff: a running one of that key is
    // refreshed; a new one runs OnStart, then OnRefresh once per layer.
    void AddGlobalBuff(const std::string& buffId, int originLayer);
    // A buff of a saved battle: created with its saved layer count and run as
    // a pick of that many cards would run it, except that one-shot effects
    // (lives, crystals, redraws, changes of the board) are not run again:
    // they already acted before the save. Effects that rebuild the battle's
    // modifier sums act again, since those sums are not saved.
    void RestoreGlobalBuff(const std::string& buffId, int layers);
    void AddBuff(Buff* buff, int originLayer);
    // Removes layers (-1: all); the last one ends the buff.
    void RemoveBuff(Buff* buff, int removeLayer);
    Buff* GetBuff(const std::string& buffId) const;
    void ActiveTrigger(Buff* buff, E_ActionTriggerType triggerType, Actor* target, Actor* castObj);
    // Drops every battle buff without triggers.
    void ClearBuff();
    void RefreshAllUnitBuff(const std::string& buffID, bool resetDurationTimer);
    const GainInfo* FindGain(const std::string& buffId) const;

    std::vector<Buff*> Buffs() const;
    // The battle-wide buffs' share of the battle digest: the layer counts it
    // pushes onto units, then the running buffs with their layers and timers.
    void AddToDigest(BattleDigestHasher& hasher) const;
    const std::vector<const TagEffectBase*>& TagEffects() const { return _buffs.TagEffects(); }

    // The engine's per-frame call (also while the world is paused).
    void Update() override;
    void Tick(float dt);

    void OnIniting() override;
    void OnInitEnd() override;
    void OnRelease() override;

    // ---- handlers ----
    void OnBattleActorBirth(BattleActor* unit);
    void OnAddGlobalBuffEvent(std::string buffId);
    void OnRemoveGlobalBuffEvent(std::string buffId);
    void OnJumpToLevel(int levelId);
    void OnRestartLevel();

private:
    Actor* Agent() const;
    Buff* CreateBuff(const std::string& buffId, int originLayer, Buff*& running);
    void ActiveTrigger(Buff* buff, E_ActionTriggerType triggerType, bool restoring);
    void Subscribe(bool on);

    BuffList _buffs;
    bool m_subscribed = false;
};
