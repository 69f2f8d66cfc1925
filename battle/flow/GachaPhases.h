// The turn-based card and relic draws: weighted pools filtered by rules, the
// phases that offer three cards or three relics on their own pages, the
// level-start, turn-start and main phases, and the relic system that counts
// a chosen relic and runs its script. The battle's phase runner installs
// only the battle phase, so the game offers cards through the three-for-one
// page instead; these phases run when a runner is given them.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "battle/flow/GamePlaySys_Phase.h"
#include "config/records/Enums.h"
#include "engine/core/Random.h"
#include "framework/core/IUpdate.h"

namespace cfg {
class CardConfig;
class RelicConfig;
}  // namespace cfg

template <class T>
class RandomPool {
public:
    RandomPool() = default;
    explicit RandomPool(size_t capacity) {
        keys.reserve(capacity);
        weights.reserve(capacity);
    }
    std::vector<T> keys;
    std::vector<float> weights;

    void Add(T key, float weight) {
        keys.push_back(key);
        weights.push_back(weight);
    }
    void Copy(const RandomPool& target) {
        keys = target.keys;
        weights = target.weights;
    }
    void Clear() {
        keys.clear();
        weights.clear();
    }
    // r uniform in [0, sum of weights]; the first key whose weight reaches
    // what is left of r, each passed weight taken off. Nothing when none does.
    // A key of weight 0 comes out only when r is 0 at its turn.
    const T* Random() const {
        float sum = 0.0f;
        for (float w : weights) sum += w;
        float r = engine::Random::Instance().Range(0.0f, sum);
        for (size_t i = 0; i < keys.size() && i < weights.size(); ++i) {
            if (weights[i] >= r) return &keys[i];
            r -= weights[i];
        }
        return nullptr;
    }
};

template <class T>
class IRandomPoolRule {
public:
    virtual ~IRandomPoolRule() = default;
    virtual void ApplyRule(RandomPool<T>& pool) const = 0;
};

// Keys already drawn (the same object) get weight 0.
template <class T>
class EliminateDuplicates : public IRandomPoolRule<T> {
public:
    explicit EliminateDuplicates(const std::vector<T>* keyList) : keyList(keyList) {}
    const std::vector<T>* keyList;
    void ApplyRule(RandomPool<T>& pool) const override {
        if (!keyList) return;
        for (size_t i = 0; i < pool.keys.size(); ++i)
            for (const T& k : *keyList)
                if (pool.keys[i] == k) pool.weights[i] = 0.0f;
    }
};

// Until the offer holds `targetNum` cards, only cards carrying every bit of
// `targetTag` stay in the pool, on the waves the rule names (a negative wave
// means up to that wave, a positive one from it on). A spell rule also takes
// out "Card_3202".
class SpecialCardTypeNum : public IRandomPoolRule<const cfg::CardConfig*> {
public:
    SpecialCardTypeNum(const std::vector<const cfg::CardConfig*>* keyList, int targetWave, int32_t targetTag,
                       int targetNum)
        : keyList(keyList), targetWave(targetWave), targetTag(targetTag), targetNum(targetNum) {}
    const std::vector<const cfg::CardConfig*>* keyList;
    int targetWave;
    int32_t targetTag;
    int targetNum;
    void ApplyRule(RandomPool<const cfg::CardConfig*>& pool) const override;
};

// Relics owned `Max` times or more get weight 0.
class RelicMaxLimit : public IRandomPoolRule<const cfg::RelicConfig*> {
public:
    void ApplyRule(RandomPool<const cfg::RelicConfig*>& pool) const override;
};

class LevelStartPhase : public Phase {
public:
    E_Phase PhaseType() const override { return E_Phase::LevelStart; }
};

class TurnStartPhase : public Phase {
public:
    E_Phase PhaseType() const override { return E_Phase::None; }
    void Start() override {
        Phase::Start();
        EndPhase();
    }
};

// Runs until the end-of-main-phase button; closes the hand pages when destroyed.
class MainPhase : public Phase {
public:
    ~MainPhase() override;
    E_Phase PhaseType() const override { return E_Phase::None; }
    void Start() override;
    void OnDestroy() override;
    void OnEndMainPhase() { EndPhase(); }

private:
    bool m_listening = false;
};

class GachaCardPhase : public Phase {
public:
    ~GachaCardPhase() override;
    E_Phase PhaseType() const override { return E_Phase::None; }
    void Start() override;
    void OnDestroy() override;

    // Builds the base pool and the rules, once per phase object.
    void Init();
    // Fills the offer (presets first) and opens the card page; ends the
    // phase when no offer is left. False (logged) when a draw came back empty.
    bool Offer();
    void OnSelectGachaCard(const cfg::CardConfig* card, std::string a, std::string b, std::string c);

    int nextGachaCard[3] = {-1, -1, -1};
    std::vector<const cfg::CardConfig*> offer;
    RandomPool<const cfg::CardConfig*> basePool;
    std::vector<std::unique_ptr<IRandomPoolRule<const cfg::CardConfig*>>> rules;
    int offersLeft = 0;
    bool inited = false;

private:
    bool m_listening = false;
};

class GachaRelicPhase : public Phase {
public:
    ~GachaRelicPhase() override;
    E_Phase PhaseType() const override { return E_Phase::None; }
    void Start() override;
    void Update(float dt) override;
    void OnDestroy() override;

    void Init();
    bool Offer();
    void OnSelectGachaRelic(const cfg::RelicConfig* relic, std::string a, std::string b, std::string c);

    std::vector<const cfg::RelicConfig*> offer;
    RandomPool<const cfg::RelicConfig*> basePool;
    std::vector<std::unique_ptr<IRandomPoolRule<const cfg::RelicConfig*>>> rules;
    int offersLeft = 0;
    bool inited = false;
    bool waiting = false;  // a chosen relic is being applied; input is blocked

private:
    bool m_listening = false;
};

// The script a chosen relic runs over the game's global variables. The
// scripts' battle binding opens this door at start-up; while it is closed a
// relic is counted and its script does not run.
class IRelicScript {
public:
    virtual ~IRelicScript() = default;
    // Starts the script named `scriptName` (after any running one); false
    // when there is no such script.
    virtual bool Start(const std::string& scriptName) = 0;
    virtual void Update(float delta) = 0;
    virtual bool End() const = 0;
    virtual void Clear() = 0;
};

class RelicScriptDoor {
public:
    // The script runner behind the door, or null while it is closed.
    static IRelicScript* Get() { return s_script; }
    // Opens the door on `script` (kept, not owned); null closes it.
    static void Open(IRelicScript* script) { s_script = script; }

private:
    static inline IRelicScript* s_script = nullptr;
};

// Applies chosen relics one at a time: adds one to the run's count of the
// relic and runs its script over the global variables.
class GamePlaySys_Relic : public BattleSystemBase<GamePlaySys_Relic>, public IUpdate {
public:
    GamePlaySys_Relic() = default;
    GamePlaySys_Relic(const GamePlaySys_Relic& o) : BattleSystemBase<GamePlaySys_Relic>(o) {}

    std::deque<const cfg::RelicConfig*> queue;

    bool Running() const { return !queue.empty() || ScriptRunning(); }
    void Enqueue(const cfg::RelicConfig* relic) {
        if (relic) queue.push_back(relic);
    }
    static int GetRelicCount(int relicId);

    void OnIniting() override;
    void OnRelease() override;
    bool Enabled() const override { return BattleSystemBase<GamePlaySys_Relic>::Enabled(); }
    void OnUpdate(float delta) override;

private:
    static bool ScriptRunning() {
        const IRelicScript* s = RelicScriptDoor::Get();
        return s && !s->End();
    }
    static void ClearScript() {
        if (IRelicScript* s = RelicScriptDoor::Get()) s->Clear();
    }
};
