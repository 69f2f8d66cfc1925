// Forward declarations of the event payload types that other subsystems
// define. The event bus never reads their fields, so a declaration is all the
// catalogue needs, and the bus library depends on none of them. The
// configuration's records and enumerations (namespace cfg) exist already and
// match these declarations; the others are STAND-INS for subsystems not built
// yet (player data, battle board, combat, battle flow, meta-game, page
// manager): when one lands its real type it must keep the name, the namespace
// and (for enumerations) the 32-bit underlying type given here, or edit this
// one file.
#pragma once

#include <cstdint>

// Configuration tables: records and enumerations live in namespace cfg.
namespace cfg {
class CardConfig;
class RelicConfig;
class TalentConfig;
class TalentTreeConfig;
enum class E_Currency : int32_t;
enum class E_GachaCardType : int32_t;
enum class E_ItemType : int32_t;
enum class E_PropertyType : int32_t;
enum class E_ShopBoxType : int32_t;
}  // namespace cfg

// Player data and progression.
class GameSaveData;          // shared by reference
struct TowerData;            // value record, copied per listener
class ShopItemData;          // shared by reference
enum class E_TowerLockType : int32_t;

// Page manager.
enum class E_UIPageType : int32_t;

// Battle board, combat and battle flow.
class BattleActor;           // shared by reference
class Actor_Bullet;          // shared by reference
class Buff;                  // shared by reference
class CoolingTime;           // the cooling-display component, shared by reference
namespace BattleUtil {
struct DamageInfo;           // value record
}
struct TowerProperty;        // value records of the tower modifier systems
struct TowerHierarchyNumber;
struct WaveEventData;
struct AddIntensifyBullet;
struct BulletDamageCD;
enum class E_Phase : int32_t;
enum class E_LevelPropertyType : int32_t;
enum class E_PropertyChangeReason : int32_t;
enum class ETowerDistanceMode : int32_t;
enum class ETowerNumberMode : int32_t;
enum class EPlayerLiveChangedEventMode : int32_t;
