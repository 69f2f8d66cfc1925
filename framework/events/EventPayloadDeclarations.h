// Forward declarations of the event payload types that the libraries above
// the event bus define: the configuration's records and enumerations
// (namespace cfg), the player data, the battle board, combat and battle flow,
// and the page manager. The bus never reads their fields, so a declaration is
// all the catalogue needs, and the bus library depends on none of them. Each
// definition keeps the name, the namespace and (for enumerations) the 32-bit
// underlying type given here; the compiler checks that wherever a definition
// and this file meet.
//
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
