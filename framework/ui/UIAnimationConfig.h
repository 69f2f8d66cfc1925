// Sprite-frame animation entries of the UI (designer asset held by the page manager).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct UIAnimationConfigData {
    int Id = 0;
    std::vector<std::string> spriteReferences;
    int spritePerFrame = 6;
    bool loop = true;
    bool destroyOnEnd = false;
    bool autoPlay = false;
    bool backPlay = false;
};

struct UIAnimationConfig {
    std::vector<UIAnimationConfigData> Datas;
    // Reads the stored form; throws std::runtime_error naming `source` and the entry.
    static std::shared_ptr<UIAnimationConfig> FromJson(const nlohmann::json& j, const std::string& source);
};
