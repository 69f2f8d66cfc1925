// A value computed on first use. With caching on it is computed once and
// kept (under a lock when asked, so several threads compute it at most once);
// with caching off every read computes it afresh.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

namespace QuarnCommon {

template <class T>
class LazyValue {
public:
    LazyValue(std::function<T()> getValueFunc, bool useLock)
        : m_GetValueFunc(std::move(getValueFunc)), m_UseLock(useLock) {}

    T value() {
        if (!enableCache_) {
            ClearCache();
            return m_GetValueFunc();
        }
        if (!m_HasValue.load(std::memory_order_acquire)) CacheValue();
        if (m_UseLock) {
            std::lock_guard lock(m_Lock);
            return m_CachedValue;
        }
        return m_CachedValue;
    }

    bool enableCache() const { return enableCache_; }
    void enableCache(bool v) { enableCache_ = v; }
    bool useLock() const { return m_UseLock; }

    void CacheValue() {
        if (m_HasValue.load(std::memory_order_acquire)) return;
        if (m_UseLock) {
            std::lock_guard lock(m_Lock);
            if (m_HasValue.load(std::memory_order_relaxed)) return;
            m_CachedValue = m_GetValueFunc();
            m_HasValue.store(true, std::memory_order_release);
        } else {
            m_CachedValue = m_GetValueFunc();
            m_HasValue.store(true, std::memory_order_release);
        }
    }

    void ClearCache() {
        if (!m_HasValue.load(std::memory_order_acquire)) return;
        if (m_UseLock) {
            std::lock_guard lock(m_Lock);
            if (!m_HasValue.load(std::memory_order_relaxed)) return;
            m_CachedValue = T{};
            m_HasValue.store(false, std::memory_order_release);
        } else {
            m_CachedValue = T{};
            m_HasValue.store(false, std::memory_order_release);
        }
    }

private:
    bool enableCache_ = true;
    std::atomic<bool> m_HasValue{false};
    T m_CachedValue{};
    std::function<T()> m_GetValueFunc;
    bool m_UseLock;
    std::mutex m_Lock;
};

}  // namespace QuarnCommon
