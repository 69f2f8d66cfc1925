// Small static helpers that the game's features share: asset addresses, tag
// bits, the current level and wave, random player names, base cards, unit
// formations and three one-call visual effects.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/tables/Tables.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

// The helpers here return plain strings and load nothing themselves. Names go in bare, without
// folder or extension, because both are added here: GetCardIcon("knight") gives
// "CardIcon/knight.png". A name that already carries ".png" would end up with the extension twice.
struct PathHelper {
    static constexpr const char* SFX_TalentSpin = "SFX/天赋旋转2.mp3";
    static constexpr const char* SFX_TalentUpgrade = "SFX/天赋升级.mp3";
    static std::string GetPropertyIcon(const std::string& icon) { return "PropertyIcon/" + icon + ".png"; }
    static std::string GetCurrencyIcon(const std::string& icon) { return "CurrencyIcon/" + icon + ".png"; }
    static std::string GetRankIcon(const std::string& icon) { return "RankIcon/" + icon + ".png"; }
    static std::string GetRankImage(const std::string& icon) { return "RankImage/" + icon + ".png"; }
    static std::string GetHeadIcon(const std::string& icon) { return "HeadIcon/" + icon + ".png"; }
    static std::string GetCardImage(const std::string& image) { return "CardImage/" + image + ".png"; }
    static std::string GetCardIcon(const std::string& icon) { return "CardIcon/" + icon + ".png"; }
    static std::string GetRelicImage(const std::string& image) { return "RelicImage/" + image + ".png"; }
    // The prefab name gets the suffix _ForUI before its extension, so "knight" gives
    // "Units/knight_ForUI.prefab". Pass the unit's plain prefab name, not one that already has the
    // suffix.
    static std::string GetUnitPrefabForUI(const std::string& prefab) { return "Units/" + prefab + "_ForUI.prefab"; }
};

// Despite the name, these return path strings and not sprite objects. Each call forwards to
// PathHelper, so a folder change is made there once and both helpers stay in step.
struct SpriteHelper {
    static std::string GetPropertyIcon(const std::string& icon) { return PathHelper::GetPropertyIcon(icon); }
    static std::string GetCurrencyIcon(const std::string& icon) { return PathHelper::GetCurrencyIcon(icon); }
    static std::string GetRankIcon(const std::string& icon) { return PathHelper::GetRankIcon(icon); }
    static std::string GetRankImage(const std::string& icon) { return PathHelper::GetRankImage(icon); }
    static std::string GetHeadIcon(const std::string& icon) { return PathHelper::GetHeadIcon(icon); }
};

struct TagHelper {
    // The three masks share no bits: quality takes bits 0 to 4, race bits 5 to 7 and type bits 10
    // to 12, while bits 8 and 9 belong to none of them. The value 1058 is 1024 + 32 + 2, so it
    // splits into type 1024, race 32 and quality 2. A new group must keep clear of these ranges.
    static constexpr int32_t kQualityMask = 31, kRaceMask = 224, kTypeMask = 7168;
    // One shared bit is enough, so a zero mask gives false.
    static bool Any(int32_t value, int32_t mask) { return (value & mask) != 0; }
    // Every bit of the mask must be present, so a zero mask gives true, the opposite of Any.
    static bool All(int32_t value, int32_t mask) { return (value & mask) == mask; }
    static int32_t GetQualityTag(int32_t v) { return v & kQualityMask; }
    // The bits stay in place and are not shifted down: for 1058 this returns 32, not 1. Compare
    // the result with other masked tags, not with a small index.
    static int32_t GetRaceTag(int32_t v) { return v & kRaceMask; }
    static int32_t GetTypeTag(int32_t v) { return v & kTypeMask; }
    static int GetQualityId(int32_t v);
    static int32_t GetQualityById(int id);
    static int GetRaceId(int32_t v);
    static int GetTypeId(int32_t v);
};

struct LevelHelper {
    static int Level();
    static int Wave();
};

struct TableHelper {
    static const cfg::GlobalConfig* Global();
    static const cfg::LevelConfig* CurLevelConfig();
    // The current wave's row (cached for the last level and wave asked for).
    static const cfg::LevelWaveConfig* CurWaveConfig();
    static void ResetCache();
};

struct PersonalInfoHelper {
    static bool IsEnglish();
    static std::string GetRandomFirstName();
    static std::string GetRandomSecondName();
    static std::string GetRandomName();
    static std::string GetRandomHeadIcon();
};

struct CardHelper {
    static int GetMaxLv(const cfg::CardConfig& config);
    static bool IsBase(const cfg::CardConfig* card);
    static bool IsBase(int id);
    static bool IsBase(const std::string& key);
    static void ResetBases();
};

struct FormationHelper {
    static void SquareFormation(int num, engine::Rect rect, float padding, std::vector<engine::Vector3>* result);
    // Only the ids of the units matter to the layout, so the template part reduces each unit to
    // its id, in list order, and leaves the rest to FormationIds. getIdFunc must hold a function
    // once the list has a unit, because calling an empty std::function throws.
    template <class TUnit>
    static void FormationUnits(const std::vector<TUnit>* units, engine::Vector3 basePos, bool forward,
                               engine::Vector2 squareSize, float squareInterval, const std::vector<float>& rangeLevel,
                               const std::function<std::string(const TUnit&)>& getIdFunc,
                               std::vector<engine::Vector3>* result) {
        // With either pointer null nothing is written, so a result vector keeps whatever it held
        // before the call.
        if (!units || !result) return;
        std::vector<std::string> ids;
        ids.reserve(units->size());
        for (const TUnit& u : *units) ids.push_back(getIdFunc(u));
        FormationIds(ids, basePos, forward, squareSize, squareInterval, rangeLevel, *result);
    }
    static void GetSquareRowCol(int num, int& row, int& col);

private:
    // Working on ids instead of TUnit frees this step from the template parameter, so its body
    // need not sit in the header.
    static void FormationIds(const std::vector<std::string>& ids, engine::Vector3 basePos, bool forward,
                             engine::Vector2 squareSize, float squareInterval, const std::vector<float>& rangeLevel,
                             std::vector<engine::Vector3>& result);
};

struct AnimHelper {
    // Moves every object towards the target (followed each step); tagged with the target.
    static engine::TweenHandle MoveToTarget(const std::vector<engine::WeakRef<engine::GameObject>>& objects,
                                            engine::GameObject* target, float duration, std::function<void()> onComplete);
    // The destination is a fixed point copied at the call, whereas MoveToTarget follows an object.
    // There is no completion callback here.
    static engine::TweenHandle MoveToPosition(const std::vector<engine::WeakRef<engine::GameObject>>& objects,
                                              engine::Vector3 position, float duration);
};

struct TweenHelper {
    // The parent is a weak reference, so holding these arguments does not keep the parent object
    // alive.
    struct CreateArgs {
        std::string path;
        engine::WeakRef<engine::GameObject> parent;
    };
    struct PosFromToArgs {
        engine::Vector3 start, end;
        float speed = 1.0f;
        std::function<void()> callback;
    };
    // Spawns the template and moves the copy in a straight line; the caller's
    // callback runs on arrival, then the copy is destroyed. A failed load does nothing.
    static void CreateAndFromTo(const CreateArgs& createArgs, const PosFromToArgs& posFromToArgs);
};

struct RedPointHelper {
    static void Init() {}
};
