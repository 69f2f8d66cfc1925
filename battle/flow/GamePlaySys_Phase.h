// The battle's phase runner: a cyclic list of phases run one at a time. A
// phase is started, updated every frame until it declares itself ended, then
// destroyed, and the next phase (wrapping round) starts on the next frame.
// The runner installs one phase, the battle phase, whose start shows the
// battle-start banner; the turn-based draw phases share the same base.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/units/BattleSys_Unit.h"
#include "framework/core/IUpdate.h"

enum class E_Phase : int32_t { None = 0, LevelStart = 1, Battle = 2, TurnEnd = 3 };

class Phase {
public:
    virtual ~Phase() = default;
    bool End = false;

    virtual E_Phase PhaseType() const = 0;
    // Broadcasts PhaseStart with the phase's type.
    virtual void Start();
    // Clears End.
    virtual void OnDestroy() { End = false; }
    virtual void Update(float) {}
    void EndPhase() { End = true; }
};

// Runs until BattleEnd; its start broadcasts BattleStart and shows the
// "BattleStart" banner for 0.8 seconds.
class BattlePhase : public Phase {
public:
    ~BattlePhase() override;
    E_Phase PhaseType() const override { return E_Phase::Battle; }
    void Start() override;
    void OnDestroy() override;
    void OnBattleEnd() { End = true; }

private:
    bool m_listening = false;
};

class GamePlaySys_Phase : public BattleSystemBase<GamePlaySys_Phase>, public IUpdate {
public:
    GamePlaySys_Phase() = default;
    GamePlaySys_Phase(const GamePlaySys_Phase& o) : BattleSystemBase<GamePlaySys_Phase>(o) {}

    static constexpr float k_BannerTime = 0.8f;

    std::vector<std::unique_ptr<Phase>> phases;
    int phaseIndex = 0;
    int startIndex = -1;

    Phase* CurPhase() const;
    // The first phase of a type, or none.
    Phase* GetPhase(E_Phase type) const;
    void AddPhase(std::unique_ptr<Phase> phase) { phases.push_back(std::move(phase)); }

    void OnIniting() override;
    void OnRelease() override;
    bool Enabled() const override { return BattleSystemBase<GamePlaySys_Phase>::Enabled(); }
    void OnUpdate(float delta) override;

    // The runner opens the banner page once the battle screen is open, so the
    // banner listens before the first phase starts; phases wait for that open
    // to finish (or fail). Without a page manager they start at once.
    bool BannerReady() const { return m_bannerReady; }

private:
    // False while the battle screen is not open yet.
    bool OpenBannerPage();
    bool m_bannerRequested = false;
    bool m_bannerReady = false;
    std::shared_ptr<bool> m_alive;
};
