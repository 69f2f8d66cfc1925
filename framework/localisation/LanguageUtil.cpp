/*
 * Holds the one current language system and forwards text and number requests to it. It starts
 * with the default system; SetCurLanguage swaps in a table-backed one and Reset puts the default
 * back. Both raise the generation, which tells holders of finished texts to rebuild them.
 */
#include "framework/localisation/LanguageUtil.h"

#include <optional>
#include <stdexcept>

#include "foundation/LanguageText.h"
#include "framework/core/PlayerRecords.h"
#include "framework/events/EventModule.h"

namespace {
// Built on first use, so a text can be requested at any point of start-up and the pointer is never
// null.
std::unique_ptr<LanguageSystem>& Current() {
    static std::unique_ptr<LanguageSystem> system = std::make_unique<DefaultLanguageSystem>();
    return system;
}
uint64_t g_generation = 0;
bool g_chosen = false;
}  // namespace

SystemLanguage LanguageUtil::CurLanguage() {
    const IPlayerRecords* records = IPlayerRecords::Current();
    // Missing records and records without a choice both end as an empty optional, so one check
    // covers them.
    std::optional<int32_t> language = records ? records->SelectedLanguage() : std::nullopt;
    if (!language) throw std::logic_error("the settings document is not loaded: no selected language");
    return static_cast<SystemLanguage>(*language);
}

void LanguageUtil::SetCurLanguage(SystemLanguage value) {
    Current()->OnRelease();
    // Built in a local first: if a constructor throws, the current system, the chosen flag and the
    // generation stay as they were.
    std::unique_ptr<LanguageSystem> next;
    switch (value) {
        case SystemLanguage::Chinese:
        case SystemLanguage::ChineseSimplified:
            next = std::make_unique<LanguageSystemZHCN>();
            break;
        case SystemLanguage::ChineseTraditional:
            next = std::make_unique<LanguageSystemZHHK>();
            break;
        default:
            next = std::make_unique<LanguageSystemEN>();
            break;
    }
    Current() = std::move(next);
    g_chosen = true;
    ++g_generation;
    // The foundation library's own texts (countdown words) follow the language too.
    Quarn::LanguageText::SetLookup([](std::string_view key) { return LanguageUtil::GetText(std::string(key)); });
    // Comes last, so listeners that fetch their texts again already get the new language and
    // generation.
    EventModule::BroadCast<E_GameEvent::LanguageChange>();
}

std::string LanguageUtil::GetText(const std::string& key) { return Current()->GetText(key); }
std::string LanguageUtil::GetFormatText(const std::string& key, const LangArg& arg1) {
    return Current()->GetFormatText(key, arg1);
}
std::string LanguageUtil::GetFormatText(const std::string& key, const LangArg& arg1, const LangArg& arg2) {
    return Current()->GetFormatText(key, arg1, arg2);
}
std::string LanguageUtil::GetFormatNum(int num) { return Current()->GetFormatNum(static_cast<float>(num)); }

bool LanguageUtil::IsChosen() { return g_chosen; }
const LanguageSystem& LanguageUtil::System() { return *Current(); }
uint64_t LanguageUtil::Generation() { return g_generation; }

// Unlike SetCurLanguage this broadcasts nothing; only the raised generation shows that texts are
// out of date.
void LanguageUtil::Reset() {
    Current() = std::make_unique<DefaultLanguageSystem>();
    g_chosen = false;
    ++g_generation;
    // Replaces the lookup that SetCurLanguage installed with an empty one.
    Quarn::LanguageText::SetLookup({});
}
