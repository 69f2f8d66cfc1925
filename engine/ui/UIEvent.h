// Events of UI components (clicks, value changes). Listeners are added with a
// handle for removal; a listener removed while the event runs is not called,
// and one added while it runs is first called on the next invocation.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class UIEvent {
public:
    using Listener = std::function<void(Args...)>;
    using Handle = int;

    UIEvent() = default;
    // A copy (a cloned component) starts without listeners: they belong to the original.
    UIEvent(const UIEvent&) {}
    UIEvent& operator=(const UIEvent&) { return *this; }

    Handle AddListener(Listener fn) {
        Handle h = next_++;
        entries_->push_back({h, std::make_shared<Listener>(std::move(fn)), true});
        return h;
    }
    void RemoveListener(Handle h) {
        for (auto& e : *entries_)
            if (e.handle == h) e.alive = false;
        if (depth_ == 0) Compact();
    }
    void RemoveAllListeners() {
        for (auto& e : *entries_) e.alive = false;
        if (depth_ == 0) Compact();
    }
    size_t listenerCount() const {
        size_t n = 0;
        for (const auto& e : *entries_) n += e.alive;
        return n;
    }
    void Invoke(Args... args) {
        auto snapshot = entries_;  // keeps entries alive if the owner goes away inside a listener
        size_t count = snapshot->size();
        ++depth_;
        for (size_t i = 0; i < count && i < snapshot->size(); ++i) {
            if (!(*snapshot)[i].alive) continue;
            auto fn = (*snapshot)[i].fn;
            (*fn)(args...);
        }
        --depth_;
        if (depth_ == 0) Compact();
    }

private:
    struct Entry {
        Handle handle;
        std::shared_ptr<Listener> fn;
        bool alive;
    };
    void Compact() {
        std::erase_if(*entries_, [](const Entry& e) { return !e.alive; });
    }
    std::shared_ptr<std::vector<Entry>> entries_ = std::make_shared<std::vector<Entry>>();
    Handle next_ = 1;
    int depth_ = 0;
};

}  // namespace engine
