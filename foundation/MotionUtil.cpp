/*
 * Runs one-shot delayed calls on the engine scheduler. MotionTimer stores the callback and
 * schedules Complete; whichever of Stop or Complete comes first marks the timer idle, so it can be
 * armed again.
 */
#include "foundation/MotionUtil.h"

#include <utility>

#include "engine/core/Scheduler.h"

namespace Quarn {
namespace {

// The low 32 bits are the index, the high 32 the version: 0x200000005 becomes index 5, version 2.
MotionHandle FromEngine(engine::Scheduler::Handle h) {
    if (h == 0) return {};
    return MotionHandle{0, static_cast<int32_t>(h & 0xffffffffu), static_cast<int32_t>(h >> 32)};
}

engine::Scheduler::Handle ToEngine(const MotionHandle& h) {
    if (h.storageId < 0) return 0;
    return (static_cast<uint64_t>(static_cast<uint32_t>(h.version)) << 32) | static_cast<uint32_t>(h.index);
}

}  // namespace

MotionHandle MotionUtil::SetTimeOut(std::function<void()> action, float delay) {
    return FromEngine(engine::Scheduler::Delay(delay, std::move(action)));
}

bool MotionUtil::Cancel(const MotionHandle& handle) { return engine::Scheduler::Cancel(ToEngine(handle)); }

bool MotionUtil::IsPending(const MotionHandle& handle) { return engine::Scheduler::IsPending(ToEngine(handle)); }

void MotionTimer::TimeOut(float timeOut, std::function<void()> cb) {
    if (handler.storageId >= 0) return;  // the first request wins
    callback = std::move(cb);
    // The lambda holds a bare this, so the destructor's Stop has to cancel it.
    handler = MotionUtil::SetTimeOut([this] { Complete(); }, timeOut);
}

void MotionTimer::Stop() {
    if (handler.storageId < 0) return;
    MotionUtil::Cancel(handler);
    handler.storageId = -1;
    callback = nullptr;
}

void MotionTimer::Complete() {
    // Going idle before the call lets the callback arm this timer again.
    handler.storageId = -1;
    std::function<void()> cb = std::move(callback);
    callback = nullptr;
    if (cb) cb();
}

}  // namespace Quarn
