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
    // One flat routine: every wait that `self` yields, then every wait that
    // `other` yields, each passed on unchanged (a nested routine either of
    // them yields is run by the runner as usual). When neither yields
    // anything, its first step ends it.
    static engine::Routine Add(engine::Routine self, engine::Routine other) {
        while (self.MoveNext()) co_yield self.Current();
        while (other.MoveNext()) co_yield other.Current();
    }
};

}  // namespace Quarn
