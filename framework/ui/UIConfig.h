// The page configuration asset: one entry per page id and one setting per layer.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/ui/E_UIPageType.h"

class UIConfigInfo {
public:
    E_UIPageType m_uiPageType = E_UIPageType::None;
    std::string m_pageReference;  // template address
    int32_t m_layer = 0;
    bool m_multiPages = true;
    bool m_cache = false;
    bool m_isPage = true;
    int32_t m_zIndex = 1000;

    E_UIPageType UIPageType() const { return m_uiPageType; }
    void UIPageType(E_UIPageType t) { m_uiPageType = t; }
    const std::string& PageReference() const { return m_pageReference; }
    void PageReference(std::string r) { m_pageReference = std::move(r); }
    int32_t Layer() const { return m_layer; }
    void Layer(int32_t l) { m_layer = l; }
    bool MultiPages() const { return m_multiPages; }
    bool Cache() const { return m_cache; }
    bool IsPage() const { return m_isPage; }
    int32_t ZIndex() const { return m_zIndex; }
};

class UILayerSetting {
public:
    std::string m_layerName;
    bool m_multiPages = false;
    bool m_ignoreLowLayerManage = false;

    const std::string& LayerName() const { return m_layerName; }
    bool MultiPages() const { return m_multiPages; }
    bool IgnoreLowLayerManage() const { return m_ignoreLowLayerManage; }
};

// Bad configuration data: the message names the asset, the entry and the field.
class UIConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class UIConfig {
public:
    using Dic = std::unordered_map<E_UIPageType, UIConfigInfo, UIPageTypeComparer, UIPageTypeComparer>;

    std::vector<std::string> uiPageAssetFolderPath;
    std::vector<UIConfigInfo> m_configs;
    std::vector<UILayerSetting> m_layerDef;

    const std::vector<UIConfigInfo>& Configs() const { return m_configs; }
    const std::vector<UILayerSetting>& LayerDef() const { return m_layerDef; }
    Dic& ConfigDic() { return m_configDic; }
    void ConfigDic(Dic d) { m_configDic = std::move(d); }

    void Init() { InitConfigDic(); }
    // Builds ConfigDic from m_configs; a page id listed twice throws UIConfigError.
    void InitConfigDic();
    // Index of the first layer of that exact name, or -1.
    int GetLayerByName(const std::string& name) const;
    const UIConfigInfo* Find(E_UIPageType type) const;

    // Reads the stored form; throws UIConfigError naming `source`, entry and field.
    static std::shared_ptr<UIConfig> FromJson(const nlohmann::json& j, const std::string& source);
    // Loads the designer asset at `address` synchronously; null (and an error log) on failure.
    static std::shared_ptr<UIConfig> Load(const std::string& address);

private:
    Dic m_configDic;
    bool m_dicBuilt = false;
};
