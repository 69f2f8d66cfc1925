// The screens of the game, each a game mode.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string_view>

enum class EGameModeType : int32_t {
    None = 0,
    Loading = 1,
    MainMenu = 2,
    GamePlay = 3,
};

// The side an actor belongs to.
enum class E_Player : int32_t {
    P0 = 0,
    P1 = 1,
    P2 = 2,
    LocalPlayer = 1,
    LocalEnemy = 2,
};

enum class EGameModeState : int32_t {
    None = 0, Init = 1, Pause = 2, Fail = 3,
    LaunchInit = 100, LaunchUpdateCatalog = 101, LaunchUpdateAsset = 102, LaunchLoginServer = 103,
    LaunchLoadPlayerData = 104, LaunchEnterGame = 105,
    GameMainInit = 200, GameMainBattle = 201, GameMainCyclicBattle = 202, GameMainBossBattle = 203,
    GameMainChangeLevel = 204, GameMainDiamondDungeon = 205, GameMainGoldDungeon = 206,
    DevelopInit = 900, DevelopSkillEditor = 901,
};

// Map-key comparers: equal when the integers are equal; the hash is the integer.
struct GameModeTypeComparer {
    bool operator()(EGameModeType a, EGameModeType b) const { return a == b; }
    size_t operator()(EGameModeType v) const { return static_cast<size_t>(static_cast<int32_t>(v)); }
};
struct GameModeStateComparer {
    bool operator()(EGameModeState a, EGameModeState b) const { return a == b; }
    size_t operator()(EGameModeState v) const { return static_cast<size_t>(static_cast<int32_t>(v)); }
};

// "Loading", "MainMenu", ...; "" for a value outside the list.
std::string_view EGameModeTypeName(EGameModeType type);
// The type of a name ("MainMenu"), or None.
EGameModeType EGameModeTypeFromName(std::string_view name, bool* ok = nullptr);
