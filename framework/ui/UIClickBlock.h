// Click blockers: a full-screen object that catches every click while any
// part of the game holds a reason for it. Reasons are compared like this: a
// text by value, any other object by identity (its address, given through
// BlockReason::Of(object)); a reason added twice is held once.
#pragma once

#include <set>
#include <string>
#include <variant>

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "framework/core/BaseGameModule.h"

class BlockReason {
public:
    BlockReason(std::string text) : m_value(std::move(text)) {}  // NOLINT: texts are reasons
    BlockReason(const char* text) : m_value(std::string(text)) {}  // NOLINT
    // An object reason: equal only to itself.
    template <class T>
    static BlockReason Of(const T* object) {
        BlockReason r{std::string()};
        r.m_value = static_cast<const void*>(object);
        return r;
    }
    bool IsText() const { return std::holds_alternative<std::string>(m_value); }
    auto operator<=>(const BlockReason&) const = default;
    bool operator==(const BlockReason&) const = default;

private:
    std::variant<std::string, const void*> m_value;
};

void BroadcastCancelAllTouch();

template <class T>
class UIClickBlock : public BaseGameModule<T> {
public:
    static std::set<BlockReason>& BlockReasonSet() {
        static std::set<BlockReason> reasons;
        return reasons;
    }
    static const std::set<BlockReason>& BlockReason_() { return BlockReasonSet(); }
    static bool IsBlock() { return !BlockReasonSet().empty(); }

    static void AddBlock(const BlockReason& reason) {
        BlockReasonSet().insert(reason);
        if (T* t = BaseGameModule<T>::Instance()) t->CheckBlock();
    }
    static void RemoveBlock(const BlockReason& reason) {
        BlockReasonSet().erase(reason);
        if (T* t = BaseGameModule<T>::Instance()) t->CheckBlock();
    }
    // Tests: no reasons held.
    static void ResetReasons() { BlockReasonSet().clear(); }

    void CheckBlock() {
        engine::GameObject* go = this->gameObject();
        if (!go) return;
        bool want = IsBlock();
        if (go->activeSelf() == want) return;
        go->SetActive(want);
        if (want) BroadcastCancelAllTouch();
    }

    void InitGameModule() override { CheckBlock(); }
    void ReleaseGameModule() override {}
    // Keeps the singleton while the object is switched off: the blocker's
    // object is inactive whenever no reason is held.
    void OnDestroy() override { BaseGameModule<T>::OnDestroy(); }

protected:
    UIClickBlock() = default;
    UIClickBlock(const UIClickBlock& o) : BaseGameModule<T>(o) {}
};

class LoadingBlock : public UIClickBlock<LoadingBlock> {
public:
    LoadingBlock() = default;
    LoadingBlock(const LoadingBlock& o) : UIClickBlock<LoadingBlock>(o) {}
};
class TeachBlock : public UIClickBlock<TeachBlock> {
public:
    TeachBlock() = default;
    TeachBlock(const TeachBlock& o) : UIClickBlock<TeachBlock>(o) {}
};
class TopBlock : public UIClickBlock<TopBlock> {
public:
    TopBlock() = default;
    TopBlock(const TopBlock& o) : UIClickBlock<TopBlock>(o) {}
};

// Raycast filter that lets clicks through its own rectangle: the graphic it
// guards catches clicks outside the rectangle only.
class UIMask : public engine::Component, public engine::ICanvasRaycastFilter {
public:
    UIMask() = default;
    UIMask(const UIMask& o) : engine::Component(o) {}
    engine::RectTransform* rectTransform = nullptr;
    void Awake() override;
    bool IsRaycastLocationValid(engine::Vector2 screenPoint, const engine::Camera* eventCamera) override;
};
