/*
 * Reads the UI layer and page settings from JSON and looks them up. FromJson checks the fields and
 * fills the lists in file order, and InitConfigDic then indexes the pages by type. Find reads only
 * that index, so InitConfigDic has to run first. Load wraps FromJson for callers that expect null
 * and a log entry instead of an exception.
 */
#include "framework/ui/UIConfig.h"

#include "engine/assets/Asset.h"
#include "engine/assets/Assets.h"
#include "foundation/LogSystem.h"

// The index holds copies, so later changes to m_configs reach Find only after another call, which
// rebuilds it from scratch. A page type listed twice throws instead of letting one entry hide the
// other.
void UIConfig::InitConfigDic() {
    m_configDic.clear();
    m_dicBuilt = true;
    for (const UIConfigInfo& info : m_configs) {
        if (!m_configDic.emplace(info.m_uiPageType, info).second)
            throw UIConfigError("UIConfig lists page " + UIPageTypes::Name(info.m_uiPageType) + " twice");
    }
}

// The result is the layer's position in m_layerDef, so reordering that list renumbers the layers.
// The first exact match counts; an unknown name gives -1.
int UIConfig::GetLayerByName(const std::string& name) const {
    for (size_t i = 0; i < m_layerDef.size(); ++i)
        if (m_layerDef[i].m_layerName == name) return static_cast<int>(i);
    return -1;
}

// The pointer leads into the index and becomes invalid when InitConfigDic clears it.
const UIConfigInfo* UIConfig::Find(E_UIPageType type) const {
    auto it = m_configDic.find(type);
    return it == m_configDic.end() ? nullptr : &it->second;
}

namespace {
[[noreturn]] void Fail(const std::string& where, const std::string& problem) {
    throw UIConfigError(where + ": " + problem);
}
// A missing or null field leaves the default in place, while a value of the wrong type throws.
// Types other than bool and int32_t are read as text.
template <class T>
void ReadField(const nlohmann::json& obj, const char* key, T& out, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return;
    if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean()) Fail(where, std::string("field \"") + key + "\" must be true or false");
        out = it->get<bool>();
    } else if constexpr (std::is_same_v<T, int32_t>) {
        if (!it->is_number_integer()) Fail(where, std::string("field \"") + key + "\" must be an integer");
        // Read as 64 bits first so that the range can be tested: 3000000000 is refused here, where
        // a direct 32-bit read could not hold it.
        int64_t v = it->get<int64_t>();
        if (v < INT32_MIN || v > INT32_MAX) Fail(where, std::string("field \"") + key + "\" is out of range");
        out = static_cast<int32_t>(v);
    } else {
        if (!it->is_string()) Fail(where, std::string("field \"") + key + "\" must be a text");
        out = it->get<std::string>();
    }
}
}  // namespace

std::shared_ptr<UIConfig> UIConfig::FromJson(const nlohmann::json& j, const std::string& source) {
    if (!j.is_object()) Fail(source, "must be a JSON object");
    auto cfg = std::make_shared<UIConfig>();
    // Read leniently, unlike the two lists below: a value that is not a list, or an entry that is
    // not a text, is skipped without an error.
    if (auto it = j.find("uiPageAssetFolderPath"); it != j.end() && it->is_array())
        for (const auto& p : *it)
            if (p.is_string()) cfg->uiPageAssetFolderPath.push_back(p.get<std::string>());
    if (auto it = j.find("m_layerDef"); it != j.end()) {
        // The list may be absent, but a null fails here, unlike a null in a single field.
        if (!it->is_array()) Fail(source, "field \"m_layerDef\" must be a list");
        for (size_t i = 0; i < it->size(); ++i) {
            const auto& row = (*it)[i];
            // Names the row in error messages, counted from 0: the second row of ui.json becomes
            // "ui.json, m_layerDef[1]".
            std::string where = source + ", m_layerDef[" + std::to_string(i) + "]";
            if (!row.is_object()) Fail(where, "must be an object");
            UILayerSetting s;
            ReadField(row, "m_layerName", s.m_layerName, where);
            ReadField(row, "m_multiPages", s.m_multiPages, where);
            ReadField(row, "m_ignoreLowLayerManage", s.m_ignoreLowLayerManage, where);
            cfg->m_layerDef.push_back(std::move(s));
        }
    }
    if (auto it = j.find("m_configs"); it != j.end()) {
        if (!it->is_array()) Fail(source, "field \"m_configs\" must be a list");
        for (size_t i = 0; i < it->size(); ++i) {
            const auto& row = (*it)[i];
            std::string where = source + ", m_configs[" + std::to_string(i) + "]";
            if (!row.is_object()) Fail(where, "must be an object");
            UIConfigInfo info;
            // The page type is the one required field and may be a name or a number. A name must
            // be known to UIPageTypes; a number only has to fit 32 bits, so an id without a name
            // is accepted.
            auto t = row.find("m_uiPageType");
            if (t == row.end()) Fail(where, "field \"m_uiPageType\" is required");
            if (t->is_string()) {
                auto parsed = UIPageTypes::Parse(t->get<std::string>());
                if (!parsed) Fail(where, "field \"m_uiPageType\" names no page id: " + t->get<std::string>());
                info.m_uiPageType = *parsed;
            } else if (t->is_number_integer()) {
                int32_t v = 0;
                ReadField(row, "m_uiPageType", v, where);
                info.m_uiPageType = static_cast<E_UIPageType>(v);
            } else {
                Fail(where, "field \"m_uiPageType\" must be a page id name or number");
            }
            ReadField(row, "m_pageReference", info.m_pageReference, where);
            ReadField(row, "m_layer", info.m_layer, where);
            ReadField(row, "m_multiPages", info.m_multiPages, where);
            ReadField(row, "m_cache", info.m_cache, where);
            ReadField(row, "m_isPage", info.m_isPage, where);
            ReadField(row, "m_zIndex", info.m_zIndex, where);
            // Repeated page types pass here; InitConfigDic reports them.
            cfg->m_configs.push_back(std::move(info));
        }
    }
    return cfg;
}

// Returns null both when the asset cannot be loaded and when its content is refused. The index of
// the returned config is not built yet.
std::shared_ptr<UIConfig> UIConfig::Load(const std::string& address) {
    std::string error;
    auto asset = engine::Assets::LoadNow<engine::JsonAsset>(address, &error);
    if (!asset) {
        LogUtil::Error("UIConfig not loaded: " + address + ": " + error);
        return nullptr;
    }
    try {
        return FromJson(asset->data(), address);
    } catch (const std::exception& e) {
        // The address is not added here, because FromJson received it as the source and puts it at
        // the start of its own messages.
        LogUtil::Error(e.what());
        return nullptr;
    }
}
