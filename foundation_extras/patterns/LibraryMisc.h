// Small leftovers of the library: comparers of enumerations by number, a
// colour maker, a space check that never passes and a component without
// behaviour.
#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Quarn {

// Equality and hash of an enumeration by its number; usable as both the
// hash and the equality of a map keyed by ESkillActionType or EStarColor.
struct EnumNumberComparer {
    template <class E>
        requires std::is_enum_v<E>
    bool operator()(E a, E b) const {
        return static_cast<std::underlying_type_t<E>>(a) == static_cast<std::underlying_type_t<E>>(b);
    }
    template <class E>
        requires std::is_enum_v<E>
    size_t operator()(E a) const {
        return static_cast<size_t>(static_cast<std::underlying_type_t<E>>(a));
    }
};
struct SkillActionTypeComparer : EnumNumberComparer {};
struct WeaponStarTypeComparer : EnumNumberComparer {};

class ExternalTypeUtil {
public:
    static engine::Color NewColor(float x, float y, float z, float w) { return engine::Color{x, y, z, w}; }
};

class TowerUtils {
public:
    static bool CheckSpace(int index, int space) { return false; }
};

class CameraBoxSetter : public engine::Component {};

}  // namespace Quarn
