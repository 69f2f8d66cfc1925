// A bounded key-value cache with least-recently-used eviction. Entries sit in
// a doubly linked recency list (head: most recently used); a new key at full
// capacity evicts the tail, reusing its node, and reports the evicted pair to
// OnRemoveCacheNode. With a positive time to live a worker thread purges
// entries older than it from the tail: first after the time to live, then
// every 5 seconds. Age counts from when an entry got its key, not its last
// use, and the purge stops at the first unexpired entry from the tail.
//
// Every operation takes the cache's lock. OnRemoveCacheNode runs after the
// lock is released, once the eviction is complete, so it may use the cache;
// an exception from it reaches the caller of TryAdd with the cache already
// holding the new entry. A cache of capacity 0 holds nothing: TryAdd stores
// nothing and reports nothing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

#include "foundation_extras/collections/CollectionErrors.h"

namespace QuarnCommon {

template <class TKey, class TValue, class Hash = std::hash<TKey>, class KeyEqual = std::equal_to<TKey>>
class LRUCache {
public:
    using Clock = std::chrono::system_clock;
    using TimePoint = Clock::time_point;
    // The current UTC time; replaceable so tests can age entries.
    using NowFunc = std::function<TimePoint()>;
    static constexpr int kPurgePeriodMs = 5000;

    struct CacheNode {
        CacheNode* Next = nullptr;  // toward the tail
        CacheNode* Prev = nullptr;  // toward the head
        TKey Key{};
        TValue Value{};
        TimePoint LastAccessed{};
    };
    using Map = std::unordered_map<TKey, std::unique_ptr<CacheNode>, Hash, KeyEqual>;

    std::function<void(const TKey&, const TValue&)> OnRemoveCacheNode;

    LRUCache(int32_t capacity, int hours, int minutes, int seconds, bool refreshEntries, NowFunc now = nullptr)
        : _capacity(capacity), _refreshEntries(refreshEntries), _now(now ? std::move(now) : NowFunc(&Clock::now)) {
        if (capacity < 0) throw ArgumentOutOfRangeException("capacity");
        const int64_t total = static_cast<int64_t>(hours) * 3600 + static_cast<int64_t>(minutes) * 60 + seconds;
        if (total > kMaxTimeSpanSeconds || total < -kMaxTimeSpanSeconds) {
            throw ArgumentOutOfRangeException("TimeSpan", "TimeSpan overflowed because the duration is too long.");
        }
        _entries.reserve(static_cast<size_t>(capacity));
        _ttl = std::chrono::seconds(total);
        if (_ttl > std::chrono::seconds::zero()) {
            // The first delay is the time to live in milliseconds as a 32-bit
            // number; beyond that range it is held at the largest one.
            const int64_t ms = std::min<int64_t>(total * 1000, std::numeric_limits<int32_t>::max());
            _timer = std::thread([this, ms] { TimerLoop(std::chrono::milliseconds(ms)); });
        }
    }
    LRUCache(const LRUCache&) = delete;
    LRUCache& operator=(const LRUCache&) = delete;
    ~LRUCache() {
        if (_timer.joinable()) {
            {
                std::lock_guard lock(_timerMutex);
                _stopTimer = true;
            }
            _timerSignal.notify_all();
            _timer.join();
        }
    }

    // The live map (read it only while no other thread uses the cache).
    const Map& Entries() const { return _entries; }
    int32_t Count() const {
        std::lock_guard lock(_lock);
        return static_cast<int32_t>(_entries.size());
    }
    int32_t Capacity() const { return _capacity; }
    bool IsFull() const {
        std::lock_guard lock(_lock);
        return _count == _capacity;
    }
    bool HasTimer() const { return _timer.joinable(); }

    bool TryGetValue(const TKey& key, TValue& value) {
        value = TValue{};
        if (detail::IsAbsent(key)) throw ArgumentNullException("key");
        std::lock_guard lock(_lock);
        auto it = _entries.find(key);
        if (it == _entries.end()) return false;
        if (_refreshEntries) MoveToHead(it->second.get());
        value = it->second->Value;
        return true;
    }

    // Adds or replaces; both count as use. Always true.
    bool TryAdd(const TKey& key, const TValue& value) {
        if (detail::IsAbsent(key)) throw ArgumentNullException("key");
        std::optional<std::pair<TKey, TValue>> evicted;
        {
            std::lock_guard lock(_lock);
            auto it = _entries.find(key);
            if (it != _entries.end()) {
                it->second->Value = value;
                MoveToHead(it->second.get());
                return true;
            }
            if (_capacity == 0) return true;
            CacheNode* node;
            if (_count == _capacity) {
                // Evict the tail and reuse its node (and its map slot).
                CacheNode* tail = _tail;
                evicted.emplace(tail->Key, tail->Value);
                auto handle = _entries.extract(tail->Key);
                RemoveFromLL(tail);
                handle.key() = key;
                node = handle.mapped().get();
                node->Key = key;
                node->Value = value;
                node->LastAccessed = _now();
                _entries.insert(std::move(handle));
            } else {
                ++_count;
                auto fresh = std::make_unique<CacheNode>();
                fresh->Key = key;
                fresh->Value = value;
                fresh->LastAccessed = _now();
                node = fresh.get();
                _entries.emplace(key, std::move(fresh));
            }
            AddToHead(node);
            if (!_tail) _tail = _head;
        }
        if (evicted && OnRemoveCacheNode) OnRemoveCacheNode(evicted->first, evicted->second);
        return true;
    }
    void Add(const TKey& key, const TValue& value) { TryAdd(key, value); }

    // Empties the cache without reporting; capacity, time to live and timer stay.
    bool Clear() {
        std::lock_guard lock(_lock);
        _entries.clear();
        _head = _tail = nullptr;
        _count = 0;
        return true;
    }

    // What the timer runs: removes expired entries from the tail toward the
    // head, stopping at the first one that has not expired.
    void Purge() {
        if (_ttl <= std::chrono::seconds::zero()) return;
        std::lock_guard lock(_lock);
        if (_count == 0) return;
        const TimePoint now = _now();
        CacheNode* node = _tail;
        while (node && now - node->LastAccessed > _ttl) {
            CacheNode* prev = node->Prev;
            Remove(node);
            node = prev;
        }
    }

    // Keys from the head (most recent) to the tail.
    std::vector<TKey> KeysByRecency() const {
        std::lock_guard lock(_lock);
        std::vector<TKey> out;
        for (CacheNode* n = _head; n; n = n->Next) out.push_back(n->Key);
        return out;
    }

private:
    static constexpr int64_t kMaxTimeSpanSeconds = 922337203685;

    void MoveToHead(CacheNode* node) {
        if (node == _head) return;
        RemoveFromLL(node);
        AddToHead(node);
    }
    void RemoveFromLL(CacheNode* node) {
        if (node->Next) node->Next->Prev = node->Prev;
        if (node->Prev) node->Prev->Next = node->Next;
        if (node == _head) _head = node->Next;
        if (node == _tail) _tail = node->Prev;
    }
    void AddToHead(CacheNode* node) {
        node->Prev = nullptr;
        node->Next = _head;
        if (_head) _head->Prev = node;
        _head = node;
    }
    void Remove(CacheNode* node) {
        RemoveFromLL(node);
        --_count;
        _entries.erase(node->Key);  // frees the node
    }

    void TimerLoop(std::chrono::milliseconds first) {
        std::unique_lock lock(_timerMutex);
        auto wait = first;
        while (!_timerSignal.wait_for(lock, wait, [this] { return _stopTimer; })) {
            lock.unlock();
            Purge();
            lock.lock();
            wait = std::chrono::milliseconds(kPurgePeriodMs);
        }
    }

    Map _entries;
    const int32_t _capacity;
    CacheNode* _head = nullptr;
    CacheNode* _tail = nullptr;
    std::chrono::seconds _ttl{0};
    int32_t _count = 0;
    const bool _refreshEntries;
    NowFunc _now;
    mutable std::mutex _lock;

    std::thread _timer;
    std::mutex _timerMutex;
    std::condition_variable _timerSignal;
    bool _stopTimer = false;
};

}  // namespace QuarnCommon
