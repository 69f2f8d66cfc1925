// Red dots: one tree of RedPoint nodes per root key. Setting a node's state
// recomputes its ancestors (an ancestor shows while one of its direct
// children shows, and carries the sum of their data); bound display
// callbacks hear a node's state at once and after every change. The
// sub-system computes the tower, shop and talent dots itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/BaseSubSystem.h"

enum class E_RedPoint : int32_t {
    None = 0,
    Tower_Root = 1,
    Shop_Root = 2,
    Shop_Item = 3,
    Task_Root = 4,
    Task_Daily = 5,
    Task_Weekly = 6,
    Task_Daily_List = 7,
    Task_Activity_Reward_List = 8,
    Carnival_Task_Root = 9,
    Carnival_Task_Tab_List = 10,
    Carnival_Task_Daily_List = 11,
    Carnival_Activity_Reward_List = 12,
    Talent_Root = 13,
};
const char* EnumName(E_RedPoint key);

enum class ERedPointState : int32_t { None = 0, Show = 1, Hide = 2 };

class RedPoint {
public:
    using ShowEvent = std::function<void(ERedPointState, int)>;

    RedPoint(E_RedPoint nodeKey, int childKey) : m_nodeKey(nodeKey), m_childKey(childKey) {}
    RedPoint(const RedPoint&) = delete;
    RedPoint& operator=(const RedPoint&) = delete;

    E_RedPoint NodeKey() const { return m_nodeKey; }
    int ChildKey() const { return m_childKey; }
    bool isRoot() const { return m_IsRoot; }
    ERedPointState state() const { return m_State; }
    int data() const { return m_Data; }
    RedPoint* parent() const { return m_Parent; }
    E_RedPoint Eparent() const { return m_Eparent; }
    const std::vector<std::unique_ptr<RedPoint>>& children() const { return m_Children; }

    // Attaches below the first node (depth first) of key parentKey.
    bool AddChild(std::unique_ptr<RedPoint>& node, E_RedPoint parentKey);
    RedPoint* GetChild(E_RedPoint nodeKey, int childKey);
    // On a root: finds the node and sets it and its ancestors.
    void SetState(E_RedPoint nodeKey, int childKey, ERedPointState state, int data);
    // A bound callback is returned as a handle for Unbind.
    int Bind(ShowEvent showEvent);
    void Unbind(int handle);
    bool RemoveChild(E_RedPoint nodeKey, int childKey);
    void HideChildren();
    void Dispose();

private:
    friend class RedPointMgrSystem;
    void SetTreeState(ERedPointState state, int data, bool isTarget);
    void Notify();

    E_RedPoint m_nodeKey;
    int m_childKey;
    bool m_IsRoot = true;
    int m_Data = 0;
    ERedPointState m_State = ERedPointState::Hide;
    std::vector<std::pair<int, ShowEvent>> m_ShowEvent;
    int m_nextHandle = 0;
    RedPoint* m_Parent = nullptr;
    E_RedPoint m_Eparent = E_RedPoint::None;
    std::vector<std::unique_ptr<RedPoint>> m_Children;
};

class RedPointMgrSystem : public BaseSubSystem<RedPointMgrSystem> {
public:
    // What the shop dot asks of the shop: GameSystem_Shop.CanGetReward, which
    // the shop library (above this one) binds when it installs; false while unset.
    static inline std::function<bool()> ShopCanGetReward;

    void InitSystem() override;
    void ReleaseSystem() override;
    void OnPlayerDataLoad(GameSaveData*) override {}
    void OnDataTableLoaded() override {}
    void OnNewDayReset() override { RefreshShop(); }

    // The child key of a task node: 32-bit FNV-1a of the task id (the task
    // system uses the same function).
    static int HashTaskId(const std::string& id);

    RedPoint* AddRoot(E_RedPoint nodeKey);
    RedPoint* Add(E_RedPoint rootKey, E_RedPoint nodeKey, E_RedPoint parrentKey, int childKey);
    RedPoint* GetRoot(E_RedPoint rootKey) const;
    void SetState(E_RedPoint rootKey, E_RedPoint nodeKey, int childKey, ERedPointState state, int data);
    // Returns a handle for UnBind; 0 (logged) when the root or node is absent.
    int Bind(E_RedPoint rootKey, E_RedPoint nodeKey, int childKey, RedPoint::ShowEvent showEvent);
    void UnBind(E_RedPoint rootKey, E_RedPoint nodeKey, int childKey, int handle);
    void Remove(E_RedPoint rootKey, E_RedPoint nodeKey, int childKey);

    // Builds every tree (on GameDataLoaded).
    void BuildTrees();
    void RefreshTower();
    void RefreshShop();
    void RefreshTalent();

    const std::vector<std::unique_ptr<RedPoint>>& Trees() const { return m_ListRedPointTrees; }

private:
    RedPoint* Find(E_RedPoint rootKey, E_RedPoint nodeKey, int childKey, bool logMissingNode);
    void OnItemUpdate();
    void OnSettleLevel(bool, int);
    void OnGameDataLoaded();

    std::vector<std::unique_ptr<RedPoint>> m_ListRedPointTrees;
    bool m_listening = false;
    int m_talentLoadHandle = 0;  // waiting for the talent record to load
};
