// The host of the meta-game sub-systems: creates them in a fixed order, tells
// them when the configuration tables are built, checks once per whole second
// of game time for a new day (then gives each its daily reset and clears the
// player's daily records) and releases them at the end.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/BaseGameModule.h"
#include "framework/core/BaseSubSystem.h"

class GameSystemModule : public BaseGameModule<GameSystemModule>, public IUpdate {
public:
    using Factory = std::function<std::unique_ptr<BaseSubSystem<>>()>;
    struct SubSystemSlot {
        std::string name;
        Factory create;
    };
    // The six sub-systems in creation order: GameSystem_GetReward,
    // RedPointMgrSystem, GameSystem_Tower, GameSystem_Shop,
    // GameSystem_TaskSystem, GameSystem_Drop. The libraries that define them
    // put their factories in the slots before start-up; an empty slot holds a
    // placeholder that does nothing.
    static std::array<SubSystemSlot, 6>& SubSystemSlots();
    static void SetSubSystem(const std::string& name, Factory create);
    static void ResetSubSystemSlots();

    GameSystemModule() = default;
    // A copy (template instance) starts without sub-systems.
    GameSystemModule(const GameSystemModule& o) : BaseGameModule<GameSystemModule>(o) {}

    void InitGameModule() override;
    void PreReleaseGameModule() override;
    void ReleaseGameModule() override;
    bool Enabled() const override { return true; }
    void OnUpdate(float delta) override;

    // The daily reset; the developer console calls it too.
    void CheckResetNewDay();

    const std::vector<std::unique_ptr<BaseSubSystem<>>>& SubSystems() const { return m_subSystems; }

private:
    void OnDataTableLoaded();

    std::vector<std::unique_ptr<BaseSubSystem<>>> m_subSystems;
    float _lastRefreshTime = 0.0f;
};
