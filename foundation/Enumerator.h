// Two combinators over resumable routines: Then runs a routine and
// afterwards a callback; Add runs two routines one after the other.
#pragma once

#include <functional>

#include "engine/core/Routine.h"

namespace Quarn {

class Enumerator {
public:
    // First step: the routine itself (the runner runs it to its end);
    // second step: onComplete, then the end.
    static engine::Routine Then(engine::Routine enumerator, std::function<void()> onComplete) {
        co_yield std::move(enumerator);
        onComplete();
    }
    // Every wait of `self`, then every wait of `other`.
    static engine::Routine Add(engine::Routine self, engine::Routine other) {
        co_yield std::move(self);
        co_yield std::move(other);
    }
};

}  // namespace Quarn
