// The designer list "Buffs" (Buffs/Buffs.json): every buff behaviour with its
// action groups, triggers, conditions and effects by kind, read once at
// start-up and found by key ("Buffs/<asset>.asset").
//
// { "buffs": [ { "name": "Buffs/Buff_Burn.asset",
//                "actionGroups": [ { "triggerType": "OnInterval",
//                                    "actionList": [ { "type": "SignalEffect_DamagedTotalDot",
//                                                      "targetType": "Self",
//                                                      "condition": { "type": "Condition_CheckHP", ... },
//                                                      "damageType": "Fire" } ] } ] } ] }
//
// Enumerations are written by name or number. A bad asset (unknown kind or
// trigger, a field of the wrong type or unknown to its kind) is left out with
// an error naming the list, the asset and the entry; the other assets load.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "battle/buffs/ActionGroup.h"
#include "config/records/Enums.h"
#include "engine/core/Math.h"
#include "framework/loading/SoCfgList.h"

// The designer list of the buff behaviours.
class BuffSoList final : public SoCfgList<BuffConfigSO> {
public:
    static constexpr const char* kMenuEntry = "QuarnGame/AssetList/BuffSoList";
    static constexpr const char* kFileName = "BuffSoList";
    const char* MenuEntry() const override { return kMenuEntry; }
    const char* FileName() const override { return kFileName; }
};

struct BuffUtil {
    static constexpr const char* kListAddress = "Buffs/Buffs.json";

    // Reads one asset; throws std::runtime_error naming the entry on a bad one.
    static std::shared_ptr<const BuffConfigSO> ReadAsset(const nlohmann::json& asset);
    // Reads a list document: every good asset in order; `errors` counts the
    // bad ones, each logged with `source`, the asset and the entry. An asset
    // listed twice is kept twice (and counted and logged): registering the
    // list lets the later one replace the earlier.
    static BuffSoList ReadList(const nlohmann::json& document, const std::string& source, int& errors);
    // Registers every asset of the list under its key (a later asset of a
    // key replaces an earlier one).
    static void Register(const BuffSoList& list);
    // ReadList, then Register; returns the number of errors.
    static int LoadList(const nlohmann::json& document, const std::string& source);
    // Loads the list by address and registers its assets, then `onComplete`.
    // A list that does not load, or is no buff list, calls `onFailed` with
    // what failed instead (the loading page shows it with its retry).
    static void PrewarmBuff(std::function<void()> onComplete,
                            std::function<void(const std::string& what)> onFailed = nullptr);
    // The key of a buff behaviour: "Buffs/" + id + ".asset".
    static std::string GetBuffResPath(const std::string& id) { return "Buffs/" + id + ".asset"; }
    // The asset registered under `actionId` (a key, as a buff row's ActionId
    // holds it), or none.
    static const BuffConfigSO* GetBuffConfigSO(const std::string& actionId);
    // The summed fixed and rate deltas (rates as fractions) of the plain
    // continuous property effects of the named behaviours, by property; only
    // properties that occur are listed. An unknown id is logged and skipped.
    static std::map<cfg::E_PropertyType, engine::Vector2> GetBuffPropertyAddition(const std::vector<std::string>& buffIds);
    // The buffs a character carries by itself: none.
    static std::vector<std::string> GetCharacterAllBuff(const std::string& characterId) {
        (void)characterId;
        return {};
    }
    static void ClearForTests();

    // The vocabulary the reader accepts (the content validator checks names against it).
    static std::vector<std::string> EffectKinds();
    static bool IsEffectKind(const std::string& name);
    static bool IsTrigger(const std::string& name);
};
