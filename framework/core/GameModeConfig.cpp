/*
 * Turns the game-mode asset into a lookup from mode type to template address. FromJson checks the
 * JSON and fills the entry list, Publish runs Init to index that list and then makes the result
 * the shared instance, and Find reads the index. Entries added after Init stay invisible to Find
 * until Init runs again.
 */
#include "framework/core/GameModeConfig.h"

#include <stdexcept>

std::string_view EGameModeTypeName(EGameModeType type) {
    switch (type) {
        case EGameModeType::None: return "None";
        case EGameModeType::Loading: return "Loading";
        case EGameModeType::MainMenu: return "MainMenu";
        case EGameModeType::GamePlay: return "GamePlay";
    }
    return "";
}

// Compares exact, case-sensitive names. "None" gives None with ok true, while "loading" gives None
// with ok false, so a caller needs ok to tell them apart.
EGameModeType EGameModeTypeFromName(std::string_view name, bool* ok) {
    for (EGameModeType t : {EGameModeType::None, EGameModeType::Loading, EGameModeType::MainMenu,
                            EGameModeType::GamePlay}) {
        if (EGameModeTypeName(t) == name) {
            if (ok) *ok = true;
            return t;
        }
    }
    if (ok) *ok = false;
    return EGameModeType::None;
}

std::shared_ptr<GameModeConfig> GameModeConfig::FromJson(const nlohmann::json& data, const std::string& source) {
    // Throws on every call, so the code after a failed check can use the value without testing it
    // again.
    auto fail = [&](const std::string& what) {
        throw std::runtime_error("game-mode configuration \"" + source + "\": " + what);
    };
    if (!data.is_object()) fail("not a JSON object");
    auto cfg = std::make_shared<GameModeConfig>();
    auto it = data.find("configs");
    // A missing list is an empty configuration, not an error.
    if (it == data.end()) return cfg;
    if (!it->is_array()) fail("\"configs\" is not a list");
    for (size_t i = 0; i < it->size(); ++i) {
        const auto& e = (*it)[i];
        std::string where = "entry " + std::to_string(i);
        if (!e.is_object()) fail(where + " is not an object");
        GameModeConfigData d;
        auto t = e.find("gameModeType");
        if (t == e.end()) fail(where + ": \"gameModeType\" is required");
        if (t->is_string()) {
            bool ok = false;
            d.gameModeType = EGameModeTypeFromName(t->get<std::string>(), &ok);
            if (!ok) fail(where + ": unknown \"gameModeType\" \"" + t->get<std::string>() + "\"");
        } else if (t->is_number_integer()) {
            auto v = t->get<int64_t>();
            // Numbers 0 to 3 are accepted; 4 or -1 throws before the cast.
            if (v < 0 || v > 3) fail(where + ": \"gameModeType\" out of range");
            d.gameModeType = static_cast<EGameModeType>(v);
        } else {
            fail(where + ": \"gameModeType\" is neither a name nor a number");
        }
        auto r = e.find("gameModeReference");
        if (r == e.end() || !r->is_string()) fail(where + ": \"gameModeReference\" must be a text");
        d.gameModeReference = r->get<std::string>();
        cfg->m_configs.push_back(std::move(d));
    }
    return cfg;
}

void GameModeConfig::Init() {
    ConfigDic.clear();
    for (const GameModeConfigData& d : m_configs) {
        if (!ConfigDic.emplace(d.gameModeType, d).second)
            throw std::runtime_error("game-mode configuration has two entries for " +
                                     std::string(EGameModeTypeName(d.gameModeType)));
    }
}

// The pointer aims into ConfigDic and is no longer valid after the next Init, which clears the
// map.
const GameModeConfigData* GameModeConfig::Find(EGameModeType type) const {
    auto it = ConfigDic.find(type);
    return it == ConfigDic.end() ? nullptr : &it->second;
}

void GameModeConfig::Publish(std::shared_ptr<GameModeConfig> config) {
    // Indexing comes first: if Init throws on a duplicate type, the previous instance stays
    // published.
    config->Init();
    s_instance = std::move(config);
}
