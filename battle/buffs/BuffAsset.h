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

struct BuffUtil {
    static constexpr const char* kListAddress = "Buffs/Buffs.json";

    // Reads one asset; throws std::runtime_error naming the entry on a bad one.
    static std::shared_ptr<const BuffConfigSO> ReadAsset(const nlohmann::json& asset);
    // Registers every good asset of the list; returns the number of errors
    // (each logged with `source`, the asset and the entry).
    static int LoadList(const nlohmann::json& document, const std::string& source);
    // Loads the list by address, then `onComplete` (also when it failed).
    static void Prewarm(std::function<void()> onComplete);
    // The asset registered under `actionId`, or none.
    static const BuffConfigSO* GetBuffConfigSO(const std::string& actionId);
    static void ClearForTests();

    // The vocabulary the reader accepts (the content validator checks names against it).
    static std::vector<std::string> EffectKinds();
    static bool IsEffectKind(const std::string& name);
    static bool IsTrigger(const std::string& name);
};
