// A first-in-first-out queue shared between threads, in one of three modes:
// a mutex, a spin flag, or a concurrent queue. Every queue of the program
// uses the mutex mode.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

namespace Quarn {

// The switches in the queue below have a default branch for a number cast to this type that
// matches no mode.
enum class QuarnThreadQueueType : int32_t { Lock = 0, SpinLock = 1, ConcurrentQueue = 2 };

// T needs a default constructor and copy assignment, since a failed dequeue copies an empty item
// into the result.
template <class T>
class QuarnThreadSafeQueue {
public:
    // Goes through SetThreadingMode so that the container of the chosen mode exists before the
    // first call.
    explicit QuarnThreadSafeQueue(QuarnThreadQueueType type = QuarnThreadQueueType::Lock) { SetThreadingMode(type); }

    // Changes the mode; the held items are dropped. Not safe while other
    // threads use the queue.
    void SetThreadingMode(QuarnThreadQueueType type) {
        m_ThreadingType = type;
        // Both containers go first, so at most the one for the new mode exists. The other methods
        // dereference it without a null check and rely on m_ThreadingType matching it.
        m_LogItemQueue.reset();
        m_ConcurrentLogItemQueue.reset();
        if (type == QuarnThreadQueueType::Lock || type == QuarnThreadQueueType::SpinLock) {
            m_LogItemQueue = std::make_unique<std::deque<T>>();
        } else if (type == QuarnThreadQueueType::ConcurrentQueue) {
            m_ConcurrentLogItemQueue = std::make_unique<ConcurrentDeque>();
        }
    }

    QuarnThreadQueueType ThreadingType() const { return m_ThreadingType; }

    // The item is taken by value and moved in, so a caller's copy is made before the lock is held.
    void Enqueue(T item) {
        switch (m_ThreadingType) {
            case QuarnThreadQueueType::Lock: {
                std::lock_guard lock(locker);
                m_LogItemQueue->push_back(std::move(item));
                break;
            }
            case QuarnThreadQueueType::SpinLock:
                AcquireSpin();
                m_LogItemQueue->push_back(std::move(item));
                ReleaseSpin();
                break;
            case QuarnThreadQueueType::ConcurrentQueue: {
                std::lock_guard lock(m_ConcurrentLogItemQueue->mutex);
                m_ConcurrentLogItemQueue->items.push_back(std::move(item));
                break;
            }
            default:
                // An unlisted mode has no container, so the item is dropped.
                break;
        }
    }

    bool TryDequeue(T& result) {
        switch (m_ThreadingType) {
            case QuarnThreadQueueType::Lock: {
                std::lock_guard lock(locker);
                return TakeFront(*m_LogItemQueue, result);
            }
            case QuarnThreadQueueType::SpinLock: {
                AcquireSpin();
                // The result is kept in a local so that the flag can be released before returning.
                bool ok = TakeFront(*m_LogItemQueue, result);
                ReleaseSpin();
                return ok;
            }
            case QuarnThreadQueueType::ConcurrentQueue: {
                std::lock_guard lock(m_ConcurrentLogItemQueue->mutex);
                return TakeFront(m_ConcurrentLogItemQueue->items, result);
            }
            default:
                result = EmptyLogItem;
                return false;
        }
    }

    // The size is a snapshot: another thread may change it before the caller acts on it, so rely
    // on the result of TryDequeue to learn whether an item was there.
    size_t Count() {
        switch (m_ThreadingType) {
            case QuarnThreadQueueType::Lock: {
                std::lock_guard lock(locker);
                return m_LogItemQueue->size();
            }
            case QuarnThreadQueueType::SpinLock: {
                AcquireSpin();
                size_t n = m_LogItemQueue->size();
                ReleaseSpin();
                return n;
            }
            case QuarnThreadQueueType::ConcurrentQueue: {
                std::lock_guard lock(m_ConcurrentLogItemQueue->mutex);
                return m_ConcurrentLogItemQueue->items.size();
            }
            default:
                return 0;
        }
    }

private:
    // The concurrent mode keeps its own short-held lock; the program never
    // selects it.
    struct ConcurrentDeque {
        // Lives and dies with the items, so a mode change destroys this lock too.
        std::mutex mutex;
        std::deque<T> items;
    };

    // Takes no lock itself; the caller must hold the one of the current mode.
    bool TakeFront(std::deque<T>& q, T& result) {
        if (q.empty()) {
            // Overwrites whatever the caller had in result, so an old item is not mistaken for a
            // new one.
            result = EmptyLogItem;
            return false;
        }
        result = std::move(q.front());
        q.pop_front();
        return true;
    }

    void AcquireSpin() {
        for (;;) {
            std::atomic_thread_fence(std::memory_order_seq_cst);
            // Reset on every pass, because a failed exchange writes the value it saw into
            // expected; a leftover 1 would let the next exchange succeed on a flag another thread
            // holds.
            int32_t expected = 0;
            if (LOG_QUQUE_THREAD_TOKEN.compare_exchange_weak(expected, 1, std::memory_order_seq_cst)) return;
        }
    }
    void ReleaseSpin() {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        LOG_QUQUE_THREAD_TOKEN.store(0, std::memory_order_seq_cst);
    }

    std::mutex locker;
    // 0 is free, 1 is held.
    std::atomic<int32_t> LOG_QUQUE_THREAD_TOKEN{0};
    std::unique_ptr<ConcurrentDeque> m_ConcurrentLogItemQueue;
    std::unique_ptr<std::deque<T>> m_LogItemQueue;
    const T EmptyLogItem{};
    QuarnThreadQueueType m_ThreadingType = QuarnThreadQueueType::Lock;
};

}  // namespace Quarn
