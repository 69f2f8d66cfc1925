// The vocabulary of the event bus: every game event id with its payload.
//
// Each id carries one fixed payload signature; the traits table below is the
// only place where it is written, and EventModule checks every subscription
// and broadcast against it at compile time. Ids that no part of the game sends
// or hears keep their numbers so the ids after them keep theirs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "framework/events/EventPayloadDeclarations.h"
#include "framework/events/QVEventDeliver.h"

// Defined with the world (framework/core/EGameModeType.h).
enum class EGameModeType : int32_t;

// A board cell index (x, y).
using CellIndex = engine::Vector2Int;
// A callback carried as a payload value (the talent tips' confirm action).
using EventAction = std::function<void()>;

// X(name, id, payload types...). "unused" marks ids nothing sends or hears.
#define GAME_EVENT_LIST(X)                                                                 \
    X(LoadingLineComplete, 0)                                                              \
    X(LoadingFinish, 1)                                                                    \
    X(PlayerDataLoaded, 2, GameSaveData*)                                                  \
    X(DataTableLoaded, 3)                                                                  \
    X(GameDataLoaded, 4)                                                                   \
    X(OnShow, 5)                    /* unused */                                           \
    X(OnHide, 6)                    /* unused */                                           \
    X(CancelAllTouch, 7)                                                                   \
    X(PlatformInitComplete, 8)      /* unused */                                           \
    X(RefreshRed, 9, std::string)                                                          \
    X(ScriptStart, 10, std::string, int)                                                   \
    X(ScriptEnd, 11, std::string, int)                                                     \
    X(ScriptEndSuspend, 12, std::string)                                                   \
    X(TeachSuccess, 13)                                                                    \
    X(TeachFail, 14)                                                                       \
    X(SetTeachTargetIndex, 15, CellIndex)                                                  \
    X(CancelTeachTargetIndex, 16)                                                          \
    X(CurrencyChange, 17, cfg::E_Currency)                                                 \
    X(PlayerLevelUp, 18)                                                                   \
    X(OpenPage, 19, E_UIPageType)                                                          \
    X(ClosePage, 20, E_UIPageType)                                                         \
    X(SelectMainPage, 21)           /* unused */                                           \
    X(ShowTips, 22, std::string, float)                                                    \
    X(LanguageChange, 23)                                                                  \
    X(RefreshTalentRollCost, 24, int)                                                      \
    X(OnApplicationPause, 25)       /* unused */                                           \
    X(ChangeGameMode, 26, EGameModeType)                                                   \
    X(ShowDebugRewardAdSuccess, 27)                                                        \
    X(ShowDebugRewardAdFail, 28)                                                           \
    X(DebugShareSuccess, 29)                                                               \
    X(DebugShareFail, 30)                                                                  \
    X(LevelStart, 31)                                                                      \
    X(LevelEnd, 32, bool)                                                                  \
    X(WaveStart, 33, int, int)                                                             \
    X(WaveEnd, 34, int, int)                                                               \
    X(ForcedGameFailure, 35)                                                               \
    X(ForcedGameWin, 36)                                                                   \
    X(SpawnBattleUnit, 37)          /* unused */                                           \
    X(GamePlayStart, 38)            /* unused */                                           \
    X(GamePlayEnd, 39)              /* unused */                                           \
    X(BattleActorCreate, 40, BattleActor*)                                                 \
    X(BattleActorBirth, 41, BattleActor*)                                                  \
    X(BattleActorDead, 42, BattleActor*)                                                   \
    X(BattleActorExplode, 43, BattleActor*)                                                \
    X(BattleActorDestroy, 44, BattleActor*)                                                \
    X(RequestDestroyAllBattleActor, 45)                                                    \
    X(RequestDestroyAllMonsterBattleActor, 46)                                             \
    X(BulletCreate, 47, Actor_Bullet*)                                                     \
    X(BulletDestroy, 48, Actor_Bullet*)                                                    \
    X(AddBuff, 49, BattleActor*, Buff*)                                                    \
    X(RemoveBuff, 50, BattleActor*, Buff*)                                                 \
    X(RefreshBuff, 51)              /* unused */                                           \
    X(AddGlobalBuff, 52, std::string)                                                      \
    X(RemoveGlobalBuff, 53, std::string)                                                   \
    X(PropertyChange, 54, BattleActor*, cfg::E_PropertyType, float, float,                 \
      E_PropertyChangeReason)                                                              \
    X(DamageOrHeal, 55, BattleUtil::DamageInfo)                                            \
    X(BattleStart, 56)                                                                     \
    X(NextWaveAnim, 57)                                                                    \
    X(BattleEndPre, 58)             /* unused */                                           \
    X(BattleEnd, 59)                                                                       \
    X(FriendlyDeadNum, 60)          /* unused */                                           \
    X(SpellUnitNumChange, 61)       /* unused */                                           \
    X(PlayerHpChange, 62, int, int, int)                                                   \
    X(SkillProgress, 63, float)                                                            \
    X(UseSpell, 64)                 /* unused */                                           \
    X(SelectRece, 65)               /* unused */                                           \
    X(SelectGachaCard, 66, const cfg::CardConfig*, std::string, std::string, std::string)  \
    X(SelectGachaRelic, 67, const cfg::RelicConfig*, std::string, std::string, std::string)\
    X(PlayerInfo_Refresh, 68)                                                              \
    X(PlayerInfoUI_Refresh, 69)                                                            \
    X(Talent_Changed, 70)                                                                  \
    X(Talent_Tips, 71, engine::Vector2, bool, bool, EventAction, const cfg::TalentConfig*) \
    X(PhaseStart, 72, E_Phase)                                                             \
    X(EndMainPhase, 73)                                                                    \
    X(SwitchDeleteFieldCard, 74)    /* unused */                                           \
    X(SwitchDeleteHandCard, 75)     /* unused */                                           \
    X(ShowPhaseBanner, 76, std::string, float)                                             \
    X(ItemUpdate, 77)                                                                      \
    X(ItemUpdateWithParam, 78, cfg::E_ItemType, int)                                       \
    X(SelectTower, 79, TowerData)                                                          \
    X(SelectTowerOver, 80)                                                                 \
    X(SelectFourthTower, 81, int)                                                          \
    X(ChangeFourthTower, 82)                                                               \
    X(TowerUpgrade, 83, int, bool)                                                         \
    X(SelectHeroTower, 84, int)                                                            \
    X(ChangeHeroTower, 85)          /* unused */                                           \
    X(HeroTowerUpgrade, 86)                                                                \
    X(JumpToLevel, 87, int)                                                                \
    X(RestartLevel, 88)                                                                    \
    X(JumpToWave, 89, int)                                                                 \
    X(RestartWave, 90)                                                                     \
    X(RequestOpenThreeForOne, 91)                                                          \
    X(StartDragBattleUnit, 92, BattleActor*)                                               \
    X(EndDragBattleUnit, 93, BattleActor*, bool)                                           \
    X(RequestCrystalNumberChange, 94, int)                                                 \
    X(RespondCrystalNumberChanged, 95, int)                                                \
    X(PlayerLiveNumberChanged, 96, int)                                                    \
    X(PlayerLiveNumber, 97, int)                                                           \
    X(BuyShopItem, 98, ShopItemData*)                                                      \
    X(AdsRequestUpdateNextShopRequest, 99)                                                 \
    X(OpenShopBox, 100, cfg::E_ShopBoxType, int)                                           \
    X(UpdateRewardNextTime, 101)                                                           \
    X(TaskRefresh, 102)                                                                    \
    X(DailyTaskRewarded, 103, std::string)                                                 \
    X(DailyTaskUpdateProgress, 104, std::string)                                           \
    X(DailyActivityTaskReward, 105, std::string)                                           \
    X(GotoMainTapPage, 106, int)                                                           \
    X(OnChapterStart, 107)          /* unused */                                           \
    X(OnChapterEnd, 108, int, int, bool)                                                   \
    X(OnBattleWipe, 109)            /* unused */                                           \
    X(OnAdShowSuccess, 110, bool)                                                          \
    X(CollectionReward, 111)        /* unused */                                           \
    X(GetOfflineReward, 112)        /* unused */                                           \
    X(MapInited, 113)                                                                      \
    X(CloseGachePage, 114)                                                                 \
    X(ChangeLevelProperty, 115, E_LevelPropertyType)                                       \
    X(DiscountPercent, 116, float)                                                         \
    X(MergeFourthTowerShop, 117)                                                           \
    X(CombineingTower, 118, BattleActor*)                                                  \
    X(CombineTower, 119, BattleActor*)                                                     \
    X(CreateTower, 120, BattleActor*)                                                      \
    X(CreateMonster, 121, BattleActor*)                                                    \
    X(SettleLevle, 122, bool, int)                                                         \
    X(MinesNumberChanged, 123, int)                                                        \
    X(TowerLockTypeChanged, 124, E_TowerLockType, int)                                     \
    X(InitTowerData, 125)                                                                  \
    X(ReleaseTower, 126, BattleActor*)                                                     \
    X(MoveTower, 127, BattleActor*)                                                        \
    X(EnterTower, 128, BattleActor*)                                                       \
    X(ExitTower, 129, BattleActor*)                                                        \
    X(GetCrystal, 130, engine::Vector3, int, bool)                                         \
    X(FreezingTime, 131, bool)                                                             \
    X(AssetLoadFail, 132, std::string)                                                     \
    X(OnBeginDragTower, 133)                                                               \
    X(OnEndDragTower, 134)                                                                 \
    X(PlayerLiveChangedEvent, 135, EPlayerLiveChangedEventMode, int, int)                  \
    X(ShowCooling, 136, CoolingTime*)                                                      \
    X(TowerPropertyEvent, 137, std::vector<TowerProperty>)                                 \
    /* The tower-count system sends (Greater, 0, zero) when its count changes. */          \
    X(TowerNumberEvent, 138, ETowerNumberMode, int, TowerProperty)                         \
    X(TowerHierarchyNumberEvent, 139, TowerHierarchyNumber)                                \
    X(TowerDistanceEvent, 140, ETowerDistanceMode, TowerProperty)                          \
    X(TowerCombineEvent, 141, std::vector<float>, std::vector<int>)                        \
    X(OneHierarchyTowerPropertyEvent, 142, ETowerNumberMode, TowerProperty)                \
    X(WaveEvent, 143, WaveEventData)                                                       \
    X(AddIntensifyBulletEvent, 144, AddIntensifyBullet)                                    \
    X(BulletDamageCDEvent, 145, BulletDamageCD)                                            \
    X(AddCrystalEvent, 146, float, int)                                                    \
    X(TabToggleChanged, 147, int)                                                          \
    X(BuyPower, 148)                                                                       \
    X(ChangeTowerAD, 149, BattleActor*)                                                    \
    X(AddGachaCardTypeCount, 150, cfg::E_GachaCardType)                                    \
    X(TalentUpGrade, 151, const cfg::TalentTreeConfig*)                                    \
    X(PlaySourceWheeelAudioClip, 152)

// The rows of GAME_EVENT_LIST become the enumerators, so an id is added or renumbered in the list
// and nowhere else. A number may appear in one row only: the enumeration alone would accept two
// names for one value, but the second GameEventTraits specialization and the second case label in
// GameEventName would then fail to compile. The 32-bit underlying type lets any int32_t be cast to
// this type, catalogued or not, which is why EventModule::HasKey and ListenerCount check the range
// and GameEventName has a fallback.
enum class E_GameEvent : int32_t {
// Takes the name and the number and lets the variadic tail swallow the payload types, so
// X(WaveStart, 33, int, int) becomes "WaveStart = 33," and X(LoadingFinish, 1), with an empty
// tail, becomes "LoadingFinish = 1,". The number is written out rather than counted up, so moving
// or deleting a row never shifts the ids of the others. The comma after the last row is legal in
// an enumeration.
#define GAME_EVENT_ENUM(name, id, ...) name = id,
    // The helper is passed by name, without parentheses, so it is expanded only inside the list,
    // once per row. The list is a single logical line joined by backslashes, and lines are joined
    // before comments are removed. Remarks between the rows therefore have to be block comments: a
    // double-slash comment would swallow every row after it. Each row but the last also needs its
    // backslash, and a row may span two lines, as PropertyChange does.
    GAME_EVENT_LIST(GAME_EVENT_ENUM)
#undef GAME_EVENT_ENUM
};

// One more than the highest id in the list, here 152 + 1, and not derived from it: a row numbered
// 153 needs 154 here. EventModule sizes its slot array with this value and uses the id itself as
// the index. HasKey and ListenerCount compare the id with this limit, but Add, Remove and Deliver
// index without a check and rely on every catalogued id being below it. It follows the highest
// number and not the number of rows, so ids marked unused occupy a slot as well, and deleting a
// row in the middle does not lower it.
inline constexpr int kGameEventCount = 153;

// The payload signature of each id: Deliver is the listener type, Name the
// enumerator's name.
template <E_GameEvent Id>
struct GameEventTraits;

// Writes one specialization per row, joining the payload types again with their commas:
// PlayerHpChange gets QVEventDeliver<int, int, int>, and an id without payload gets
// QVEventDeliver<>. Rows must name plain value types, with no outer const or reference, because
// Bind strips those from the listener's parameters before it compares them with the payload, so a
// row with "const T&" could match no listener. A const behind a pointer is not stripped: for
// SelectGachaCard a listener has to take const cfg::CardConfig*, and one taking cfg::CardConfig*
// is rejected.
#define GAME_EVENT_TRAITS(name, id, ...)                                  \
    template <>                                                           \
    struct GameEventTraits<E_GameEvent::name> {                           \
        using Deliver = QVEventDeliver<__VA_ARGS__>;                      \
        static constexpr const char* Name = #name;                        \
    };
// Must stand at namespace scope and ahead of any use of GameEventDeliver, since the primary
// template is declared without a body and an id with no specialization does not compile. Payload
// types that are only forward declared are enough here, because naming QVEventDeliver<...> in an
// alias does not instantiate it, and its calls pass payloads by const reference. Code that
// broadcasts a record such as WaveEventData, or takes one by value in a listener, still has to
// include the full definition.
GAME_EVENT_LIST(GAME_EVENT_TRAITS)
#undef GAME_EVENT_TRAITS

template <E_GameEvent Id>
using GameEventDeliver = typename GameEventTraits<Id>::Deliver;

// The member name of an id ("LoadingFinish"), or "" for a value outside the catalogue.
const char* GameEventName(E_GameEvent id);
