// The language drop-down: simplified Chinese, English and traditional Chinese,
// in that order. A choice is stored in the settings record, written at once,
// and made the current language, which re-texts every open page.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "framework/localisation/SystemLanguage.h"

class UIDropdown;

class LangSettingView : public engine::Component {
public:
    LangSettingView() = default;
    LangSettingView(const LangSettingView& o) : engine::Component(o) {}

    UIDropdown* dropdownLang = nullptr;
    const std::vector<SystemLanguage> languages{SystemLanguage::ChineseSimplified, SystemLanguage::English,
                                                SystemLanguage::ChineseTraditional};

    void Start() override;
    void OnDestroy() override;
    void OnSelect(int index);
    // The option texts in the current language.
    void Retext();
};
