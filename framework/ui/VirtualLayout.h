// A virtual layout for long scrolling lists: widgets exist only for data whose
// rectangles overlap the visible part of the scroll view; where the data lies
// is answered by an overlap query over a static AABB tree.
// Rectangles are {x, y, width, height}, (x, y) the minimum corner, in the
// scroll content's local coordinates.
#pragma once

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "foundation/PrefabPool.h"
#include "foundation/UIRectUtil.h"

// Read-only view of a node. Left and Right are null where there is no child, and the pointers are
// not owned by the caller.
template <class T>
class IReadOnlyAABBTreeNode {
public:
    virtual ~IReadOnlyAABBTreeNode() = default;
    virtual engine::Rect AABB() const = 0;
    virtual const T& Value() const = 0;
    virtual const IReadOnlyAABBTreeNode<T>* Left() const = 0;
    virtual const IReadOnlyAABBTreeNode<T>* Right() const = 0;
};

// A node fixed at construction. Leaves carry the data and its rectangle; a parent's box must
// enclose its children, or a query would skip leaves it should find.
template <class T>
class AABBTreeNode : public IReadOnlyAABBTreeNode<T> {
public:
    using Ptr = std::shared_ptr<AABBTreeNode<T>>;
    AABBTreeNode(engine::Rect aabb, T value, Ptr left = nullptr, Ptr right = nullptr)
        : aabb(aabb), value(std::move(value)), left(std::move(left)), right(std::move(right)) {}

    engine::Rect AABB() const override { return aabb; }
    engine::Rect Rect() const { return aabb; }
    const T& Value() const override { return value; }
    const IReadOnlyAABBTreeNode<T>* Left() const override { return left.get(); }
    const IReadOnlyAABBTreeNode<T>* Right() const override { return right.get(); }
    const Ptr& LeftNode() const { return left; }
    const Ptr& RightNode() const { return right; }
    bool IsLeaf() const { return !left && !right; }

private:
    engine::Rect aabb;
    T value;
    Ptr left, right;
};

// Stateless steps for building and asking the tree: make one leaf per datum, sort with
// SortNodeArray, build with SortedNodeArrayToTree, then query with Overlaps. The build pairs
// neighbours without checking the order; a poor order still gives correct answers, only with
// larger boxes and more visits.
struct AABBTreeNodeEx {
    // Strict overlap: boxes that only touch do not overlap.
    static bool Overlap(const engine::Rect& box, const engine::Rect& q) {
        // Box {0, 0, 100, 50} and query {0, 50, 100, 50} share an edge: 50 < 0 + 50 is false, so
        // they do not overlap.
        return q.x + q.width > box.x && q.x < box.x + box.width && q.y + q.height > box.y && q.y < box.y + box.height;
    }

    // Sorts by box centre along x (axis 0) or y (any other axis).
    template <class T>
    static void SortNodeArray(std::vector<typename AABBTreeNode<T>::Ptr>& array, int axis) {
        auto key = [axis](const typename AABBTreeNode<T>::Ptr& n) {
            engine::Rect r = n->AABB();
            // For {0, 50, 100, 50} the key is 50 along x and 75 along y.
            return axis == 0 ? r.x + r.width * 0.5f : r.y + r.height * 0.5f;
        };
        std::sort(array.begin(), array.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    }

    // Builds the balanced tree over the sorted array (which it overwrites); null when empty.
    template <class T>
    static typename AABBTreeNode<T>::Ptr SortedNodeArrayToTree(std::vector<typename AABBTreeNode<T>::Ptr>& array) {
        size_t n = array.size();
        if (n == 0) return nullptr;
        // Each round replaces neighbouring pairs by their parents, written to the front of the
        // same array; the write index never passes the read index, so no unread node is lost. Five
        // leaves shrink to 3, 2 and 1. Halving ends long before the cap of 1000 rounds.
        for (int round = 0; n > 1 && round < 1000; ++round) {
            size_t next = 0;
            for (size_t i = 0; i + 1 < n; i += 2) {
                engine::Rect box = Quarn::Engine::RectUtil::AddRect(array[i]->AABB(), array[i + 1]->AABB());
                array[next++] = std::make_shared<AABBTreeNode<T>>(box, T{}, array[i], array[i + 1]);
            }
            // An odd node out gets a parent with a left child only and the same box, which keeps
            // all leaves at the same depth.
            if (n % 2 == 1) array[next++] = std::make_shared<AABBTreeNode<T>>(array[n - 1]->AABB(), T{}, array[n - 1]);
            n = next;
        }
        return array[0];
    }

    template <class T>
    static void Overlaps(const typename AABBTreeNode<T>::Ptr& root, const engine::Rect& aabb,
                         std::vector<typename AABBTreeNode<T>::Ptr>& outList) {
        // A box that misses the query rules out its whole subtree. The null test also covers the
        // absent right child of a one-child node.
        if (!root || !Overlap(root->AABB(), aabb)) return;
        if (root->IsLeaf()) {
            outList.push_back(root);
            return;
        }
        Overlaps<T>(root->LeftNode(), aabb, outList);
        Overlaps<T>(root->RightNode(), aabb, outList);
    }
    template <class T>
    static std::vector<typename AABBTreeNode<T>::Ptr> Overlaps(const typename AABBTreeNode<T>::Ptr& root,
                                                               const engine::Rect& aabb) {
        std::vector<typename AABBTreeNode<T>::Ptr> out;
        Overlaps<T>(root, aabb, out);
        return out;
    }
};

// Answers which data lie in a rectangle, as pairs of widget position and data key. The result is a
// reference, so the implementation must keep it alive and unchanged while the caller walks through
// it.
template <class T>
class IOverlapsItem {
public:
    virtual ~IOverlapsItem() = default;
    virtual const std::vector<std::pair<engine::Vector2, T>>& Overlaps(const engine::Rect& visibleRect) = 0;
};

template <class T>
class VirtualLayoutOverlapsAABBTree : public IOverlapsItem<T> {
public:
    typename AABBTreeNode<T>::Ptr tree;

    // The object's own buffer, valid until the next query.
    const std::vector<std::pair<engine::Vector2, T>>& Overlaps(const engine::Rect& visibleRect) override {
        static const std::vector<std::pair<engine::Vector2, T>> kEmpty;
        if (!tree) return kEmpty;
        // Both buffers are cleared but keep their capacity, so steady scrolling rarely allocates.
        // nodeList holds its leaves until the next query, even if tree is replaced meanwhile.
        nodeList.clear();
        AABBTreeNodeEx::Overlaps<T>(tree, visibleRect, nodeList);
        tupleList.clear();
        for (const auto& n : nodeList) tupleList.emplace_back(n->AABB().center(), n->Value());
        return tupleList;
    }

private:
    std::vector<typename AABBTreeNode<T>::Ptr> nodeList;
    std::vector<std::pair<engine::Vector2, T>> tupleList;
};

// T: the widget component type; U: the data key type (hashable).
template <class T, class U>
class VirtualLayout {
public:
    // Binds data to a widget when a key gets one, not on each refresh. Widgets come from a pool
    // and may have shown other data, so InitItem must set everything that depends on the key.
    class IInitItem {
    public:
        virtual ~IInitItem() = default;
        virtual void InitItem(T* item, const U& data) = 0;
    };

    ~VirtualLayout() {
        // The listener captures `this` and must not outlive the layout; the scroll view itself may
        // already be gone.
        if (auto* s = scrollRect.Get()) s->onValueChanged.RemoveListener(m_scrollListener);
    }

    // Call once, with a non-null scroll view: a second call would overwrite the handle the
    // destructor needs to remove the first listener. overlapsItem and initItem are not owned and
    // must outlive their use here. Nothing is shown until the first scroll event or refresh.
    void Init(engine::ScrollRect* scroll, T* itemTemplate, IOverlapsItem<U>* overlapsItem, IInitItem* initItem) {
        scrollRect = scroll;
        engine::Transform* content = scroll->content.Get() ? static_cast<engine::Transform*>(scroll->content.Get())
                                                            : scroll->transform();
        prefabPool = std::make_unique<PrefabPool<T>>(itemTemplate, content, 10);
        overlapsItemI = overlapsItem;
        initItemI = initItem;
        m_scrollListener = scroll->onValueChanged.AddListener([this](engine::Vector2 offset) { OnScroll(offset); });
    }

    void RefreshCur() {
        engine::ScrollRect* s = scrollRect.Get();
        if (!s) return;
        engine::RectTransform* viewport = s->viewport.Get() ? s->viewport.Get()
                                                            : dynamic_cast<engine::RectTransform*>(s->transform());
        engine::Transform* content = s->content.Get() ? static_cast<engine::Transform*>(s->content.Get()) : s->transform();
        engine::Rect world = Quarn::Engine::RectTransformUtil::GetWorldRect(viewport);
        // Scrolling moves the content, so the same viewport maps to another local rectangle. With
        // unscaled content at world (0, 200), a viewport spanning y 0 to 600 becomes -200 to 400.
        // Two corners are enough only while content is neither rotated against the viewport nor
        // mirrored.
        engine::Vector3 a = content->InverseTransformPoint({world.x, world.y, 0});
        engine::Vector3 b = content->InverseTransformPoint({world.x + world.width, world.y + world.height, 0});
        RefreshVisibleRect({a.x, a.y, b.x - a.x, b.y - a.y});
    }
    // For data that changed while the view stood still: RefreshVisibleRect would return early on
    // an equal rectangle, so this repeats the query with the stored one. Only if none has been
    // stored yet does it measure the viewport.
    void ForecRefreshCur() {
        if (!(visibleRect == engine::Rect{})) {
            RefreshShow();
            return;
        }
        RefreshCur();
    }
    void RefreshVisibleRect(const engine::Rect& rect) {
        if (rect == visibleRect) return;
        visibleRect = rect;
        RefreshShow();
    }

    void RefreshShow() {
        // Finds the difference between two refreshes. With 1, 2, 3 shown and 2, 3, 4 now visible,
        // prevShowData starts as 1, 2, 3; the loop strikes out 2 and 3 and gives 4 a widget; 1
        // remains and is released below.
        std::swap(prevShowData, curShowData);
        curShowData.clear();
        if (overlapsItemI) {
            for (const auto& [position, key] : overlapsItemI->Overlaps(visibleRect)) {
                curShowData.insert(key);
                prevShowData.erase(key);
                auto it = showItem.find(key);
                T* widget = it == showItem.end() ? nullptr : it->second.Get();
                // True for a new key and also for one whose widget was destroyed elsewhere; both
                // get a fresh widget. Two entries with the same key share one widget, and the last
                // position wins.
                if (!widget) {
                    widget = prefabPool->Get();
                    widget->gameObject()->SetActive(true);
                    showItem[key] = widget;
                    // The widget is already active and registered, so TryGetItem finds it from
                    // within InitItem. InitItem must not trigger a refresh, because the query
                    // result is still being walked.
                    if (initItemI) initItemI->InitItem(widget, key);
                }
                // Kept widgets are placed again too, so data that moved under the same key takes
                // its widget along.
                if (auto* rect = dynamic_cast<engine::RectTransform*>(widget->transform())) rect->SetAnchoredPosition(position);
            }
        }
        // Releasing comes after the loop above, so a leaving widget cannot serve a key that enters
        // in the same refresh; the pool briefly supplies both.
        for (const U& key : prevShowData) {
            auto it = showItem.find(key);
            if (it == showItem.end()) continue;
            if (T* widget = it->second.Get()) prefabPool->Release(widget);
            showItem.erase(it);
        }
        prevShowData.clear();
    }

    // Fails for data outside the visible rectangle and for a destroyed widget, with item set to
    // null. Do not keep the pointer past a refresh, which may hand the widget to another key.
    bool TryGetItem(const U& data, T*& item) const {
        auto it = showItem.find(data);
        item = it == showItem.end() ? nullptr : it->second.Get();
        return item != nullptr;
    }
    const engine::Rect& VisibleRect() const { return visibleRect; }
    PrefabPool<T>* Pool() const { return prefabPool.get(); }

private:
    void OnScroll(engine::Vector2) { RefreshCur(); }

    engine::WeakRef<engine::ScrollRect> scrollRect;
    std::unique_ptr<PrefabPool<T>> prefabPool;
    IOverlapsItem<U>* overlapsItemI = nullptr;
    IInitItem* initItemI = nullptr;
    // Between refreshes prevShowData is empty and curShowData holds the visible keys.
    std::unordered_set<U> prevShowData, curShowData;
    std::unordered_map<U, engine::WeakRef<T>> showItem;
    engine::Rect visibleRect{};
    engine::UIEvent<engine::Vector2>::Handle m_scrollListener = 0;
};
