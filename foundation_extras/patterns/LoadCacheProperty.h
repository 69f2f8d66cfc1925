// An asset resolved by path on first use and cached until it is gone.
// Resources reads the built-in resources (T an engine asset kind); Custom
// calls the given function. The engine has no shader objects, so ShaderFind
// and WrapShaderToMat find nothing, as the editor-only AssetDatabase.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/assets/Assets.h"
#include "engine/core/Object.h"

namespace QuarnCommon {

enum class ResolverType : int { Resources = 0, ShaderFind = 1, WrapShaderToMat = 2, AssetDatabase = 3, Custom = 4 };

template <class T>
class LoadCacheProperty {
public:
    using Ptr = std::shared_ptr<T>;

    std::string ResourcePath;
    ResolverType ResolveType;
    std::function<Ptr(const std::string&)> resolveFunc;
    Ptr cachedValue;

    LoadCacheProperty(std::string path, ResolverType type, std::function<Ptr(const std::string&)> func = nullptr)
        : ResourcePath(std::move(path)), ResolveType(type), resolveFunc(std::move(func)) {}

    // The argument is not used: a live cached value is always kept.
    Ptr Get(bool reImportFirst = false) {
        if (!Alive(cachedValue)) cachedValue = Resolve(false);
        return cachedValue;
    }

    Ptr Resolve(bool reImportFirst = false) {
        switch (ResolveType) {
            case ResolverType::Resources:
                if constexpr (std::is_base_of_v<engine::Asset, T>) {
                    return engine::Resources::Load<T>(ResourcePath);
                } else {
                    return nullptr;
                }
            case ResolverType::Custom:
                return resolveFunc ? resolveFunc(ResourcePath) : nullptr;
            default:
                return nullptr;
        }
    }

    operator Ptr() { return Get(false); }  // NOLINT: the library converts implicitly

private:
    static bool Alive(const Ptr& p) {
        if (!p) return false;
        if constexpr (std::is_base_of_v<engine::Object, T>) return !p->IsDestroyed();
        return true;
    }
};

}  // namespace QuarnCommon
