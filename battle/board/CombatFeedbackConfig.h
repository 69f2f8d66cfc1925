// The designer asset of the battle's floating feedback: one entry per pop-up
// type (its template, how many of its texts are kept and the texts kept,
// oldest first), the scale and height of pop-up texts, the health-display
// templates and the display switches. Read from JSON:
//
//   {"showDmgPopTxt": true, "PopTextScale": 1, "buffPopupTextHeight": 0.6,
//    "MonsterHPBarPrefab": "UI/BattleView/MonsterHUD", "showHpBar": true,
//    "fullHPShowBar": true,
//    "_popupTexts": [{"Type": "Fire", "Prefab": "UI/BattleView/PopText_Fire", "MaxNum": 8}]}
//
// showDmgPopTxt also pops plain (non-elemental) hits as white numbers,
// critical ones yellow: without it only elemental damage pops.
#pragma once

#include <list>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "battle/board/AtkPopText.h"
#include "engine/core/Object.h"

class CombatFeedbackConfig {
public:
    struct PopupTextData {
        E_PopupTextType Type = E_PopupTextType::None;
        std::string Prefab;  // AtkPopText template address
        int MaxNum = 0;      // texts of this type kept at most
        int DebugNum = 0;    // texts currently kept (inspection)
        std::list<engine::WeakRef<AtkPopText>> CachedPopTexts;  // oldest first
    };

    bool showDmgPopTxt = false;
    std::vector<PopupTextData> _popupTexts;
    float PopTextScale = 0.05f;
    float buffPopupTextHeight = 0.6f;
    std::string PlayerHPBarPrefab, MonsterHPBarPrefab;
    bool showHpBar = true;
    bool fullHPShowBar = true;

    std::vector<PopupTextData>& popupTexts() { return _popupTexts; }

    // Throws std::runtime_error naming `source` and the field.
    static CombatFeedbackConfig FromJson(const nlohmann::json& j, const std::string& source);
};
