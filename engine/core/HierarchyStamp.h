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

// A narrower counter for a canvas's root: bumped only when a subtree that
// holds (or once held) a canvas changes parent or is destroyed, or a canvas
// is attached, removed, switched on or off. Bullets and pop-ups moving
// between parents every frame leave it alone.
inline uint64_t& CanvasRootStampCounter() {
    static uint64_t stamp = 1;
    return stamp;
}
inline uint64_t CanvasRootStamp() { return CanvasRootStampCounter(); }
inline void BumpCanvasRootStamp() { ++CanvasRootStampCounter(); }

}  // namespace engine
