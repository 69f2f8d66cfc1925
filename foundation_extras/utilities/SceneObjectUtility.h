// Scene-object helpers (destroying children, destroying through a held
// reference, visiting and adding components, uniform scale), a main-thread
// check and growable two-dimensional arrays.
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "foundation/ObjectPool.h"
#include "foundation/TransformUtility.h"
#include "foundation/TypeName.h"
#include "foundation_extras/collections/CollectionErrors.h"
#include "foundation_extras/utilities/EnumInfo.h"
#include "foundation_extras/utilities/MathUtility.h"

namespace QuarnCommon {

class SafeDestroyUtility {
public:
    // Clears the caller's handle first, then destroys the object (at the end
    // of the frame) when it is still alive.
    template <class T>
    static void SafeDestroy(engine::WeakRef<T>& uObj) {
        T* obj = uObj.Get();
        uObj = nullptr;
        if (obj) engine::Destroy(obj);
    }
    template <class T>
    static void SafeDestroyImmediate(engine::WeakRef<T>& uObj) {
        T* obj = uObj.Get();
        uObj = nullptr;
        if (obj) engine::DestroyImmediate(obj);
    }
};

class QuarnGameObjectUtility {
public:
    static void DestoryAllChilds(engine::GameObject* go) {
        if (go) TransformUtility::DestroyAllChilds(go->transform());
    }
    static void DestoryAllChildsImmediately(engine::GameObject* go) {
        if (go) TransformUtility::DestroyAllChildsImmediately(go->transform());
    }
    static void SafeDestroy(engine::WeakRef<engine::GameObject>& go) { SafeDestroyUtility::SafeDestroy(go); }
    static void SafeDestroyImmediate(engine::WeakRef<engine::GameObject>& go) { SafeDestroyUtility::SafeDestroyImmediate(go); }

    // Visits the object's components of type T in the engine's order through
    // a pooled list, given back also when the action throws.
    template <class T>
    static void ForEachComponent(engine::GameObject* go, const std::function<void(T*)>& action) {
        std::vector<T*>* list = nullptr;
        auto handle = ListPool<T*>::Get(list);
        go->GetComponents<T>(*list);
        for (T* c : *list) action(c);
    }
    template <class T>
    static T* GetOrAddComponent(engine::GameObject* go) {
        return go->GetOrAddComponent<T>();
    }
};

class TransformUtil {
public:
    static void SetLocalScale(engine::Transform* self, float scale) { self->SetLocalScale({scale, scale, scale}); }
};

class ThreadingUtility {
public:
    static constexpr const char* ThreadingUtilityTag = "ThreadingUtility";
    // A small number per thread, given out in the order threads first ask.
    static int CurrentThreadId();
    // The id of the thread that first used this class.
    static int ManagedMainThreadId();
    static bool IsMainThread() { return CurrentThreadId() == ManagedMainThreadId(); }
    // Off the main thread, writes "异常,当前线程不是主线程;..." to the engine console.
    static void AssertMainThread();
};

// A two-dimensional array; the first index is x.
template <class T>
class Array2D {
public:
    Array2D(int lengthX, int lengthY, const T& fill = T{})
        : lengthX_(lengthX), lengthY_(lengthY), cells_(static_cast<size_t>(lengthX) * lengthY, fill) {}
    int GetLength(int dimension) const { return dimension == 0 ? lengthX_ : lengthY_; }
    T& operator()(int x, int y) { return cells_[static_cast<size_t>(x) * lengthY_ + y]; }
    const T& operator()(int x, int y) const { return cells_[static_cast<size_t>(x) * lengthY_ + y]; }
    bool Empty() const { return cells_.empty(); }

private:
    int lengthX_, lengthY_;
    std::vector<T> cells_;
};

class QuarnArrayUtility {
public:
    template <class T>
    static bool TestInBound(const std::optional<Array2D<T>>& twoDArray, engine::Vector2Int pos) {
        if (!twoDArray || twoDArray->Empty()) return false;
        return pos.x >= 0 && pos.x < twoDArray->GetLength(0) && pos.y >= 0 && pos.y < twoDArray->GetLength(1);
    }

    // Grows the array to hold `accessPos`, old cells kept and new ones set to
    // clearValue; true when it changed. A negative position throws
    // ArgumentOutOfRangeException naming "accessPos".
    template <class T>
    static bool AutoResizeArray(std::optional<Array2D<T>>& twoDArray, engine::Vector2Int accessPos, const T& clearValue) {
        if (accessPos.x < 0 || accessPos.y < 0) throw ArgumentOutOfRangeException("accessPos");
        if (!twoDArray) {
            twoDArray.emplace(accessPos.x + 1, accessPos.y + 1, clearValue);
            return true;
        }
        const int rows = twoDArray->GetLength(0), columns = twoDArray->GetLength(1);
        if (accessPos.x < rows && accessPos.y < columns) return false;
        Array2D<T> grown(std::max(rows, accessPos.x + 1), std::max(columns, accessPos.y + 1), clearValue);
        for (int x = 0; x < rows; ++x)
            for (int y = 0; y < columns; ++y) grown(x, y) = (*twoDArray)(x, y);
        twoDArray = std::move(grown);
        return true;
    }

    // Lays a source of `n` items out as columnCount columns and enough rows,
    // calling the in-bound callback for cells with an item and the other one
    // for the rest. A column count of 0 or less is refused (DivideByZeroError).
    template <class T, class U>
    static void PackArray1DToArray2D(const std::vector<T>* sourceArray, std::optional<Array2D<U>>& twoDArray, int columnCount,
                                     const std::function<void(Array2D<U>&, engine::Vector3Int)>& inBoundAction,
                                     const std::function<void(Array2D<U>&, engine::Vector3Int)>& outBoundAction) {
        if (!sourceArray || sourceArray->empty()) return;
        if (columnCount <= 0) throw DivideByZeroError("PackArray1DToArray2D");
        const int n = static_cast<int>(sourceArray->size());
        const int rows = std::max(1, n / columnCount + (n % columnCount != 0 ? 1 : 0));
        twoDArray.emplace(columnCount, rows);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columnCount; ++c) {
                const int index = r * columnCount + c;
                const engine::Vector3Int at{c, r, index};
                if (index < n) {
                    if (inBoundAction) inBoundAction(*twoDArray, at);
                } else if (outBoundAction) {
                    outBoundAction(*twoDArray, at);
                }
            }
        }
    }
};

}  // namespace QuarnCommon
