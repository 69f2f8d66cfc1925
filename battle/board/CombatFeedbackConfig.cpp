/*
 * Turns a parsed JSON object into a CombatFeedbackConfig, checking types as it goes. FromJson
 * fills a local config through Opt, which leaves the default in place for an absent key and calls
 * Bad for a value of the wrong kind. Bad throws, so the first problem ends the read and the caller
 * never receives a half-filled config.
 */
#include "battle/board/CombatFeedbackConfig.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace {
// Marked noreturn because the code after each call relies on the check having passed.
[[noreturn]] void Bad(const std::string& source, const std::string& field, const std::string& problem) {
    throw std::runtime_error(source + ": field \"" + field + "\" " + problem);
}
// Reads one optional key by the type of its target. A key that is present with null counts as
// present and fails the type check.
template <class T>
void Opt(const nlohmann::json& j, const char* key, T& out, const std::string& source, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) return;
    // Builds the path shown in errors, for example "_popupTexts[2].MaxNum" for an entry and plain
    // "PopTextScale" at the root.
    const std::string field = where.empty() ? key : where + "." + key;
    if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean()) Bad(source, field, "must be true or false");
        out = it->template get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!it->is_string()) Bad(source, field, "must be a text");
        out = it->template get<std::string>();
    } else if constexpr (std::is_same_v<T, int>) {
        // A number written as 8.0 is a floating value in the JSON library and is refused here.
        if (!it->is_number_integer()) Bad(source, field, "must be a whole number");
        // The range is tested in 64 bits before narrowing, so 4294967297 is refused instead of
        // wrapping to 1.
        const int64_t v = it->template get<int64_t>();
        if (v < 0 || v > 1000) Bad(source, field, "must lie in 0..1000");
        out = static_cast<int>(v);
    } else {
        if (!it->is_number()) Bad(source, field, "must be a number");
        const double v = it->template get<double>();
        if (!std::isfinite(v)) Bad(source, field, "must be finite");
        out = static_cast<float>(v);
    }
}
}  // namespace

CombatFeedbackConfig CombatFeedbackConfig::FromJson(const nlohmann::json& j, const std::string& source) {
    if (!j.is_object()) Bad(source, "(root)", "must be an object");
    CombatFeedbackConfig c;
    Opt(j, "showDmgPopTxt", c.showDmgPopTxt, source, "");
    Opt(j, "PopTextScale", c.PopTextScale, source, "");
    Opt(j, "buffPopupTextHeight", c.buffPopupTextHeight, source, "");
    Opt(j, "PlayerHPBarPrefab", c.PlayerHPBarPrefab, source, "");
    Opt(j, "MonsterHPBarPrefab", c.MonsterHPBarPrefab, source, "");
    Opt(j, "showHpBar", c.showHpBar, source, "");
    Opt(j, "fullHPShowBar", c.fullHPShowBar, source, "");
    // Without this key the list stays empty.
    if (auto it = j.find("_popupTexts"); it != j.end()) {
        if (!it->is_array()) Bad(source, "_popupTexts", "must be a list");
        for (size_t i = 0; i < it->size(); ++i) {
            const nlohmann::json& e = (*it)[i];
            const std::string where = "_popupTexts[" + std::to_string(i) + "]";
            if (!e.is_object()) Bad(source, where, "must be an object");
            PopupTextData d;
            auto type = e.find("Type");
            // Type is the one required key, as an entry without it could not be matched to a
            // pop-up type.
            if (type == e.end()) Bad(source, where + ".Type", "is required");
            if (type->is_string()) {
                if (!PopupTextTypeFromName(type->get<std::string>(), d.Type))
                    Bad(source, where + ".Type", "has unknown value \"" + type->get<std::string>() + "\"");
            } else if (type->is_number_integer() && type->get<int64_t>() >= 0 && type->get<int64_t>() <= 9) {
                // The range test above keeps the cast within 0..9.
                d.Type = static_cast<E_PopupTextType>(type->get<int64_t>());
            } else {
                Bad(source, where + ".Type", "must be a pop-up type name or 0..9");
            }
            Opt(e, "Prefab", d.Prefab, source, where);
            Opt(e, "MaxNum", d.MaxNum, source, where);
            // Entries keep their file order, and two entries of the same type are both kept.
            c._popupTexts.push_back(std::move(d));
        }
    }
    return c;
}
