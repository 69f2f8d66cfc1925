// A sequential id source (0, 1, 2, ... wrapping after 4294967295) and a
// timer manager that numbers its timers itself.
#pragma once

#include <cstdint>

#include "foundation/Action.h"
#include "foundation/TimerMananger.h"

namespace QuarnCommon {

class IdManager {
public:
    uint32_t Get() { return m_nextId++; }

private:
    uint32_t m_nextId = 0;
};

// Keyed by the ids it hands out; the id is the key for StopTimer.
class TimerMananger : public Quarn::TimerMananger<uint32_t> {
public:
    using Quarn::TimerMananger<uint32_t>::AddTimer;
    // loop 1 fires once, n > 1 n times, 0 or less until stopped. The base's
    // refusal of a queued key (possible only after the ids wrap) is ignored.
    uint32_t AddTimer(const Quarn::Action& action, float interval, int loop = 1) {
        const uint32_t id = _autoIncrementIdMgr.Get();
        AddTimer(id, action, interval, loop);
        return id;
    }

private:
    IdManager _autoIncrementIdMgr;
};

}  // namespace QuarnCommon
