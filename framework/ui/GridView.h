// Fills a container with one item per data element, cloned from an item
// template, and keeps the clones: a later fill updates them in place, creates
// only the missing ones (one per frame, or up to 7 per frame in the delayed
// fill) and hides the surplus.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/ui/RectTransform.h"

class GridView : public engine::Component {
public:
    GridView() = default;
    GridView(const GridView& o) : engine::Component(o), num(o.num), IsDelay(o.IsDelay) {}

    int num = 7;
    engine::WeakRef<engine::RectTransform> GridContentTrans;
    bool IsDelay = false;

    const std::vector<engine::WeakRef<engine::Component>>& ElementInstances() const { return m_elementInstances; }
    engine::RoutineHandle Coroutine() const { return m_coroutine; }

    // Immediate fill: reused items are updated at once, new ones appear one per frame.
    // The data list is copied for the fill.
    template <class T, class U>
    void InitGridView(U* itemTemplate, std::vector<T> customDatas, std::function<void(const T&, U*)> updateViewFunc,
                      int count = 0) {
        (void)count;
        if (!gameObject() || !gameObject()->activeInHierarchy()) return;
        StopAllCoroutines();
        StartCoroutine(InitGridViewCoroutine<T, U>(engine::WeakRef<U>(itemTemplate), std::move(customDatas), std::move(updateViewFunc)));
    }

    // Delayed fill: up to 7 new items per frame; with IsDelay a pause after every
    // item (0.03 s, 0.33 s for elements delayMoreFunc picks).
    template <class T, class U>
    void InitGridViewDelay(U* itemTemplate, std::vector<T> customDatas, std::function<void(const T&, U*)> updateViewFunc,
                           std::function<bool(const T&)> delayMoreFunc = nullptr) {
        engine::RoutineHandle h = StartCoroutine(InitGridViewDelayCoroutine<T, U>(
            engine::WeakRef<U>(itemTemplate), std::move(customDatas), std::move(updateViewFunc), std::move(delayMoreFunc)));
        // A fill that ended within the call has cleared the handle already.
        m_coroutine = h.IsRunning() ? h : engine::RoutineHandle{};
    }

    void StopDelayCoroutine() {
        if (m_coroutine) {
            StopCoroutine(m_coroutine);
            m_coroutine = {};
        }
    }

    template <class U>
    U* InstanceItem(U* itemTemplate, int i) {
        engine::GameObject* clone = engine::GameObject::Instantiate(*itemTemplate->gameObject(), GridContentTrans.Get());
        clone->SetName("CommonIcon" + std::to_string(i));
        return clone->GetComponent<U>();
    }

    void OnDisable() override { StopAllCoroutines(); }
    void ReadFields(engine::FieldReader& reader) override;

    static constexpr float kWait = 0.03f;
    static constexpr float kWaitMore = 0.3f;

private:
    void HideSurplus(size_t count) {
        for (size_t i = m_elementInstances.size(); i-- > count;)
            if (engine::Component* c = m_elementInstances[i].Get()) c->gameObject()->SetActive(false);
    }
    static void LogUpdateError(const std::exception& e) {
        std::string what = e.what();
        engine::Log::Error("InitGridViewCoroutine 异常: " + what + "堆栈:" + what);
    }
    template <class T, class U>
    static bool Update(const std::function<void(const T&, U*)>& f, const T& data, engine::Component* item) {
        if (!f) return true;
        try {
            f(data, dynamic_cast<U*>(item));
            return true;
        } catch (const std::exception& e) {
            LogUpdateError(e);
            return false;
        }
    }
    // Reuses instance i (true) or creates it (false).
    template <class T, class U>
    bool ReuseOrCreate(const engine::WeakRef<U>& itemTemplate, const std::vector<T>& datas, size_t i,
                       const std::function<void(const T&, U*)>& update, bool& updateOk) {
        if (i < m_elementInstances.size() && m_elementInstances[i].Get()) {
            engine::Component* item = m_elementInstances[i].Get();
            if (!item->gameObject()->activeSelf()) item->gameObject()->SetActive(true);
            updateOk = Update(update, datas[i], item);
            return true;
        }
        U* source = itemTemplate.Get();
        if (!source) {
            updateOk = false;
            return true;  // the template is gone: nothing to create
        }
        U* item = InstanceItem(source, static_cast<int>(i));
        if (i < m_elementInstances.size()) m_elementInstances[i] = item;
        else m_elementInstances.emplace_back(item);
        updateOk = Update(update, datas[i], item);
        return false;
    }

    template <class T, class U>
    engine::Routine InitGridViewCoroutine(engine::WeakRef<U> itemTemplate, std::vector<T> datas, std::function<void(const T&, U*)> update) {
        HideSurplus(datas.size());
        for (size_t i = 0; i < datas.size(); ++i) {
            bool ok = true;
            if (!ReuseOrCreate(itemTemplate, datas, i, update, ok)) co_yield nullptr;
        }
    }

    template <class T, class U>
    engine::Routine InitGridViewDelayCoroutine(engine::WeakRef<U> itemTemplate, std::vector<T> datas,
                                               std::function<void(const T&, U*)> update,
                                               std::function<bool(const T&)> delayMore) {
        HideSurplus(datas.size());
        for (size_t i = 0;; ++i) {
            if (i >= datas.size()) {
                m_coroutine = {};
                co_return;
            }
            bool ok = true;
            bool reused = ReuseOrCreate(itemTemplate, datas, i, update, ok);
            if (!reused && ok) --num;
            if (IsDelay) {
                if (delayMore && delayMore(datas[i])) co_yield engine::WaitForSeconds(kWaitMore);
                co_yield engine::WaitForSeconds(kWait);
            }
            if (num <= 0) {
                num = 7;
                co_yield nullptr;
            }
        }
    }

    std::vector<engine::WeakRef<engine::Component>> m_elementInstances;
    engine::RoutineHandle m_coroutine;
};
