// A counter bumped by every change that can change what an object finds up
// its chain of parents: a parent changed, a component attached, removed,
// enabled or disabled, an object destroyed. Lookups up the chain made every
// frame (a canvas's root) keep their answer while it stands.
#pragma once

#include <cstdint>

namespace engine {

inline uint64_t& HierarchyStampCounter() {
    static uint64_t stamp = 1;
    return stamp;
}
inline uint64_t HierarchyStamp() { return HierarchyStampCounter(); }
inline void BumpHierarchyStamp() { ++HierarchyStampCounter(); }

}  // namespace engine
