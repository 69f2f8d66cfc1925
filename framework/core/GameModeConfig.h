// The designer asset that maps each game-mode type to the address of its
// template (a template whose root carries the game-mode component):
//
//   { "configs": [ { "gameModeType": "Loading", "gameModeReference": "GameModes/GameMode_Loading" }, ... ] }
//
// gameModeType is the type's name or number.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/core/EGameModeType.h"

struct GameModeConfigData {
    EGameModeType gameModeType = EGameModeType::None;
    std::string gameModeReference;
};

class GameModeConfig {
public:
    // Reads the asset's entries; throws std::runtime_error naming `source`
    // and the entry for a malformed one.
    static std::shared_ptr<GameModeConfig> FromJson(const nlohmann::json& data, const std::string& source);

    const std::vector<GameModeConfigData>& Configs() const { return m_configs; }
    void AddConfig(GameModeConfigData data) { m_configs.push_back(std::move(data)); }

    // Builds ConfigDic from the entries and publishes this asset as Instance.
    // Two entries for one type throw std::runtime_error (and publish nothing).
    void Init();

    const GameModeConfigData* Find(EGameModeType type) const;

    static GameModeConfig* Instance() { return s_instance.get(); }
    static void SetInstance(std::shared_ptr<GameModeConfig> config) { s_instance = std::move(config); }

    // Keeps the asset alive while it is the instance.
    static void Publish(std::shared_ptr<GameModeConfig> config);

private:
    std::vector<GameModeConfigData> m_configs;
    std::unordered_map<EGameModeType, GameModeConfigData, GameModeTypeComparer, GameModeTypeComparer> ConfigDic;
    static inline std::shared_ptr<GameModeConfig> s_instance;
};
