// Language keys used by code, and keys built from enumeration values.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

#include "framework/localisation/LanguageUtil.h"

namespace LanguageHelper {

inline constexpr const char* UI_Btn_Confirm = "UI_Btn_Confirm";
inline constexpr const char* UI_Btn_Cancel = "UI_Btn_Cancel";
inline constexpr const char* UI_Start_TotalWinCount = "UI_Start_TotalWinCount";
inline constexpr const char* UI_Gacha_DeckCount = "UI_Gacha_DeckCount";
inline constexpr const char* UI_Gacha_Tips = "UI_Gacha_Tips";
inline constexpr const char* UI_GachaCard_Tips = "UI_GachaCard_Tips";
inline constexpr const char* UI_Gameplay_Stage = "UI_Gameplay_Stage";
inline constexpr const char* UI_Game_GetItem = "UI_Game_GetItem";
inline constexpr const char* UI_Game_NameXCount = "UI_Game_NameXCount";
inline constexpr const char* Tips_NotEnoughRes = "Tips_NotEnoughRes";
inline constexpr const char* Title_Tips = "Title_Tips";
inline constexpr const char* UI_ContinueTips = "UI_ContinueTips";
inline constexpr const char* Tips_LevelLock = "Tips_LevelLock";
inline constexpr const char* ShopTips = "ShopTips";
inline constexpr const char* BattleStart = "BattleStart";

// The text of `key` (the key itself without a row) used as the format of the
// argument texts. Unlike LanguageUtil::GetFormatText a key without a row is
// formatted too.
inline std::string GetFormatText(const std::string& key, const LangArg& arg1) {
    return FormatText(LanguageUtil::GetText(key), {arg1});
}
inline std::string GetFormatText(const std::string& key, const LangArg& arg1, const LangArg& arg2) {
    return FormatText(LanguageUtil::GetText(key), {arg1, arg2});
}
inline std::string GetFormatText(const std::string& key, const LangArg& arg1, const LangArg& arg2,
                                 const LangArg& arg3) {
    return FormatText(LanguageUtil::GetText(key), {arg1, arg2, arg3});
}

// Keys of enumeration values. The member name comes from the function the
// enumeration's owner provides next to it, found by argument-dependent
// lookup: EnumName(value) (the generated configuration enumerations) or
// EnumMemberName(value). A value that no member has is written as its
// number.
namespace detail {
template <class E>
concept HasEnumName = requires(E e) {
    { EnumName(e) } -> std::convertible_to<std::string_view>;
};
template <class E>
concept HasEnumMemberName = requires(E e) {
    { EnumMemberName(e) } -> std::convertible_to<std::string_view>;
};
template <class E>
    requires std::is_enum_v<E> && (HasEnumName<E> || HasEnumMemberName<E>)
std::string MemberName(E value) {
    std::string_view name;
    if constexpr (HasEnumName<E>) name = EnumName(value);
    else name = EnumMemberName(value);
    if (!name.empty()) return std::string(name);
    return std::to_string(static_cast<long long>(value));
}
}  // namespace detail

template <class E>
std::string GetPropKey(E property) {
    return "Prop_" + detail::MemberName(property);
}
template <class E>
std::string GetPropName(E property) {
    return LanguageUtil::GetText(GetPropKey(property));
}
template <class E>
std::string GetCurrencyKey(E currency) {
    return "Currency_" + detail::MemberName(currency);
}
template <class E>
std::string GetCurrencyName(E currency) {
    return LanguageUtil::GetText(GetCurrencyKey(currency));
}
// "Quality_" + name for a tag with any of the five quality bits, else "CardTag_" + name.
template <class E>
std::string GetTagKey(E tag) {
    bool quality = (static_cast<long long>(tag) & 0x1F) != 0;
    return (quality ? "Quality_" : "CardTag_") + detail::MemberName(tag);
}

// "Lang_" + the language's member name: the key of its display name.
std::string GetLangKey(SystemLanguage lang);

}  // namespace LanguageHelper
