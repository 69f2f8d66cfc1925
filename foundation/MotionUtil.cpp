#include "foundation/MotionUtil.h"

#include <utility>

namespace Quarn {

MotionScheduler& MotionScheduler::Instance() {
    static MotionScheduler s;
    return s;
}

MotionHandle MotionScheduler::Schedule(float delay, std::function<void()> onComplete) {
    int idx;
    if (!free_.empty()) {
        idx = free_.back();
        free_.pop_back();
    } else {
        idx = static_cast<int>(entries_.size());
        entries_.emplace_back();
    }
    Entry& e = entries_[static_cast<size_t>(idx)];
    e.due = now_ + delay;
    e.version = nextVersion_++;
    e.pending = true;
    e.onComplete = std::move(onComplete);
    order_.push_back(idx);
    return MotionHandle{0, idx, e.version};
}

bool MotionScheduler::IsPending(const MotionHandle& h) const {
    if (h.storageId < 0 || h.index < 0 || static_cast<size_t>(h.index) >= entries_.size()) return false;
    const Entry& e = entries_[static_cast<size_t>(h.index)];
    return e.pending && e.version == h.version;
}

bool MotionScheduler::Cancel(const MotionHandle& h) {
    if (!IsPending(h)) return false;
    Entry& e = entries_[static_cast<size_t>(h.index)];
    e.pending = false;
    e.onComplete = nullptr;
    return true;
}

int MotionScheduler::PendingCount() const {
    int n = 0;
    for (const Entry& e : entries_) n += e.pending ? 1 : 0;
    return n;
}

void MotionScheduler::Update(float unscaledDelta) {
    now_ += unscaledDelta;
    std::vector<int> order;
    order.swap(order_);
    std::vector<int> keep;
    for (size_t i = 0; i < order.size(); ++i) {
        int idx = order[i];
        Entry& e = entries_[static_cast<size_t>(idx)];
        if (!e.pending) {
            free_.push_back(idx);
            continue;
        }
        if (e.due > now_) {
            keep.push_back(idx);
            continue;
        }
        e.pending = false;
        std::function<void()> cb = std::move(e.onComplete);
        e.onComplete = nullptr;
        free_.push_back(idx);
        if (cb) {
            try {
                cb();
            } catch (...) {
                // Keep the rest: put back what this update has not reached yet.
                for (size_t j = i + 1; j < order.size(); ++j) keep.push_back(order[j]);
                keep.insert(keep.end(), order_.begin(), order_.end());
                order_.swap(keep);
                throw;
            }
        }
    }
    keep.insert(keep.end(), order_.begin(), order_.end());
    order_.swap(keep);
}

void MotionScheduler::ResetForTests() {
    now_ = 0.0f;
    entries_.clear();
    order_.clear();
    free_.clear();
}

MotionHandle MotionUtil::SetTimeOut(std::function<void()> action, float delay) {
    return MotionScheduler::Instance().Schedule(delay, std::move(action));
}

void MotionTimer::TimeOut(float timeOut, std::function<void()> cb) {
    if (handler.storageId >= 0) return;  // the first request wins
    callback = std::move(cb);
    handler = MotionUtil::SetTimeOut([this] { Complete(); }, timeOut);
}

void MotionTimer::Stop() {
    if (handler.storageId < 0) return;
    MotionScheduler::Instance().Cancel(handler);
    handler.storageId = -1;
    callback = nullptr;
}

void MotionTimer::Complete() {
    handler.storageId = -1;
    std::function<void()> cb = std::move(callback);
    callback = nullptr;
    if (cb) cb();
}

}  // namespace Quarn
