// Lets a system that copies placements every step (the 2D physics sync)
// leave still objects alone. It marks the transforms it stops looking at,
// and their parents, with the current generation; any later change of a
// marked transform (its placement, parent or sibling place), a transform
// replaced by a derived one, or a change of any object's layer raises
// `changed`. The watcher then looks at all of them again, under a new
// generation (which unmarks every transform at once), and marks afresh.
#pragma once

#include <cstdint>

namespace engine {

struct PlacementWatch {
    static inline uint32_t generation = 1;  // scene objects live on the main thread only
    static inline bool changed = false;
    // Bumped by every change of an object's layer and every transform
    // replaced by a derived one: while it stands, every object still has the
    // transform and layer it had when it was last read.
    static inline uint64_t objectChanges = 0;
};

}  // namespace engine
