// Comparisons with a tolerance, texture mip counts, map writes and the
// labelled value lists of enumeration pickers (built once per type and
// cached).
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "foundation/TypeName.h"
#include "foundation_extras/collections/CollectionErrors.h"
#include "foundation_extras/utilities/EnumInfo.h"

namespace QuarnCommon {

class QuarnUtility {
public:
    static bool CompareFloat(float f1, float f2, float delta = 0.00001f) { return std::fabs(f1 - f2) < delta; }
    // Red, green and blue within `delta`; alpha is not compared.
    static bool CompareColor(const engine::Color& c1, const engine::Color& c2, float delta = 0.00001f) {
        return std::fabs(c1.r - c2.r) < delta && std::fabs(c1.g - c2.g) < delta && std::fabs(c1.b - c2.b) < delta;
    }
    // log2(width) + 1 clamped to 0..13 and truncated; 0 for a width of 0 or less.
    static int CalculateTextureMipMapCount(int width) { return CalculateTextureMipMapCount(static_cast<float>(width)); }
    static int CalculateTextureMipMapCount(float width) {
        if (!(width > 0.0f)) return 0;
        const double v = std::clamp(std::log2(static_cast<double>(width)) + 1.0, 0.0, 13.0);
        return static_cast<int>(v);
    }

public:
    template <class E>
    using ValueList = std::vector<std::pair<std::string, E>>;

    template <class T1, class T2, class Map>
    static void SafeSet(Map& dict, const T1& key, const T2& value) {
        dict[key] = value;
    }

    // Built once per type and cached; a type that is not an enumeration
    // throws ArgumentException "GetEnumDropdownValues：传入了不支持的类型：<name>".
    template <class T>
    static std::shared_ptr<const ValueList<T>> GetDefaultEnumDropDown() {
        if constexpr (!std::is_enum_v<T>) {
            throw ArgumentException("GetEnumDropdownValues：传入了不支持的类型：" + Quarn::TypeNameOf<T>::Simple());
        } else {
            std::lock_guard lock(CacheMutex());
            auto& slot = Cache()[std::type_index(typeid(T))];
            if (!slot) slot = std::static_pointer_cast<const void>(InternalCreateEnumDropdownValues<T>());
            return std::static_pointer_cast<const ValueList<T>>(slot);
        }
    }

    // "[number]label" per value in ascending value order; the label is the
    // member's LabelTextAttribute text, else its name.
    template <class T>
    static std::shared_ptr<const ValueList<T>> InternalCreateEnumDropdownValues() {
        if constexpr (!std::is_enum_v<T>) {
            return nullptr;
        } else {
            using U = std::make_unsigned_t<std::underlying_type_t<T>>;
            auto members = EnumInfo<T>::GetMembers();
            std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) {
                return static_cast<U>(a.value) < static_cast<U>(b.value);
            });
            auto list = std::make_shared<ValueList<T>>();
            for (const auto& m : members) {
                std::string label = m.name;
                for (const auto& a : m.attributes) {
                    if (auto l = std::dynamic_pointer_cast<const LabelTextAttribute>(a)) {
                        if (l->hasText) label = l->Text;
                        break;
                    }
                }
                list->emplace_back("[" + std::to_string(static_cast<long long>(static_cast<std::underlying_type_t<T>>(m.value))) +
                                       "]" + label,
                                   m.value);
            }
            return list;
        }
    }

    static void ResetCacheForTests() {
        std::lock_guard lock(CacheMutex());
        Cache().clear();
    }

private:
    static std::mutex& CacheMutex() {
        static std::mutex m;
        return m;
    }
    // s_CachedEnumDropdownValues
    static std::unordered_map<std::type_index, std::shared_ptr<const void>>& Cache() {
        static std::unordered_map<std::type_index, std::shared_ptr<const void>> s_CachedEnumDropdownValues;
        return s_CachedEnumDropdownValues;
    }
};

}  // namespace QuarnCommon
