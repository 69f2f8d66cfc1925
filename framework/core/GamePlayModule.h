// The game module that creates the persistent world, starts the first game
// mode and forwards the game instance's four passes to the world.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Task.h"
#include "framework/core/BaseGameModule.h"
#include "framework/core/EGameModeType.h"
#include "framework/core/GameModeConfig.h"

class World;

class GamePlayModule : public BaseGameModule<>,
                       public IUpdate,
                       public ILateUpdate,
                       public IFixedUpdate,
                       public ILateFixedUpdate {
public:
    GamePlayModule() = default;
    GamePlayModule(const GamePlayModule& o)
        : BaseGameModule<>(o), m_defaultGameMode(o.m_defaultGameMode), m_gameModeConfigAddress(o.m_gameModeConfigAddress) {}

    // Designer fields: "defaultGameMode" (a type name) and "gameModeConfig"
    // (the address of the game-mode configuration asset).
    void ReadFields(engine::FieldReader& reader) override;

    // Reads and publishes the game-mode configuration, then creates the
    // persistent "World" object. A configuration that cannot be read is
    // logged and the world has none (every switch then fails).
    void InitGameModule() override;
    void ReleaseGameModule() override;

    // Starts the switch to the first game mode without waiting for it, then
    // sends the analytics event of the game screen.
    void GameStart();
    // The task of the switch GameStart began (tests wait on it).
    const engine::Task<bool>& StartTask() const { return m_startTask; }

    World* GetWorld() const { return m_world; }
    GameModeConfig* GetGameModeConfig() const { return m_gameModeConfig.get(); }
    EGameModeType DefaultGameMode() const { return m_defaultGameMode; }
    void SetDefaultGameMode(EGameModeType t) { m_defaultGameMode = t; }
    void SetGameModeConfigAddress(std::string address) { m_gameModeConfigAddress = std::move(address); }

    bool Enabled() const override { return enabled(); }
    void OnUpdate(float delta) override;
    void OnLateUpdate(float delta) override;
    void OnFixedUpdate(float delta) override;
    void OnLateFixedUpdate(float delta) override;

    // Loads or unloads a scene additively; nothing is reported.
    void AddSubScene(const std::string& sceneAsset);
    void RemoveSubScene(const std::string& sceneAsset);

    static constexpr const char* kDefaultConfigAddress = "Config/GameModeConfig";

private:
    EGameModeType m_defaultGameMode = EGameModeType::Loading;
    std::string m_gameModeConfigAddress = kDefaultConfigAddress;
    std::shared_ptr<GameModeConfig> m_gameModeConfig;
    World* m_world = nullptr;
    engine::Task<bool> m_startTask = engine::Task<bool>::FromResult(false);
};
