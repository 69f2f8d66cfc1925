/*
 * Keeps the red dot trees and works out the tower, shop and talent dots from the player's records.
 * The game-data event builds the trees; item changes and level ends then run the Refresh methods,
 * which end in SetState on a root. From there the target node is found, its new state climbs
 * through the raw parent pointers, and each node on the way calls its bound callbacks. Parents own
 * their children through unique_ptr and the sub-system owns the roots, so node pointers handed out
 * last only until the node is removed or the trees are cleared.
 */
#include "player/progression/RedPointMgrSystem.h"

#include "foundation/LogSystem.h"
#include "framework/events/EventModule.h"
#include "player/ledger/AccountUtil.h"
#include "player/ledger/PlayerConfig.h"
#include "player/progression/GameSystem_Tower.h"
#include "player/save/SaveDataModule.h"

const char* EnumName(E_RedPoint key) {
    switch (key) {
        case E_RedPoint::None: return "None";
        case E_RedPoint::Tower_Root: return "Tower_Root";
        case E_RedPoint::Shop_Root: return "Shop_Root";
        case E_RedPoint::Shop_Item: return "Shop_Item";
        case E_RedPoint::Task_Root: return "Task_Root";
        case E_RedPoint::Task_Daily: return "Task_Daily";
        case E_RedPoint::Task_Weekly: return "Task_Weekly";
        case E_RedPoint::Task_Daily_List: return "Task_Daily_List";
        case E_RedPoint::Task_Activity_Reward_List: return "Task_Activity_Reward_List";
        case E_RedPoint::Carnival_Task_Root: return "Carnival_Task_Root";
        case E_RedPoint::Carnival_Task_Tab_List: return "Carnival_Task_Tab_List";
        case E_RedPoint::Carnival_Task_Daily_List: return "Carnival_Task_Daily_List";
        case E_RedPoint::Carnival_Activity_Reward_List: return "Carnival_Activity_Reward_List";
        case E_RedPoint::Talent_Root: return "Talent_Root";
    }
    return "Unknown";
}

// ---------------------------------------------------------------- RedPoint

bool RedPoint::AddChild(std::unique_ptr<RedPoint>& node, E_RedPoint parentKey) {
    // The node is moved from only where the key matches. A failed search leaves it with the
    // caller, which is why it travels by reference through the recursion.
    if (m_nodeKey == parentKey) {
        node->m_Parent = this;
        node->m_Eparent = m_nodeKey;
        m_Children.push_back(std::move(node));
        return true;
    }
    for (auto& c : m_Children)
        if (c->AddChild(node, parentKey)) return true;
    return false;
}

// The search includes the node itself, so a root is found by its own key with child key -1. If two
// nodes share both keys, only the first in depth-first order can be reached.
RedPoint* RedPoint::GetChild(E_RedPoint nodeKey, int childKey) {
    if (m_nodeKey == nodeKey && m_childKey == childKey) return this;
    for (auto& c : m_Children)
        if (RedPoint* r = c->GetChild(nodeKey, childKey)) return r;
    return nullptr;
}

void RedPoint::SetTreeState(ERedPointState state, int data, bool isTarget) {
    // For an ancestor this is only a starting value: any direct child that shows overrides it
    // below. With one child showing data 2 and its sibling just set to Hide, the parent still ends
    // as Show with data 2.
    m_State = state;
    if (isTarget) {
        m_Data = data;
    } else {
        m_Data = 0;
        for (auto& c : m_Children)
            if (c->m_State == ERedPointState::Show) {
                m_State = ERedPointState::Show;
                m_Data += c->m_Data;
            }
    }
    // The climb comes before the node's own Notify, so callbacks run from the root down to the
    // target, and by then every state on the path is already set.
    if (m_Parent != nullptr) m_Parent->SetTreeState(state, data, false);
    Notify();
}

void RedPoint::Notify() {
    // A copy: a callback may bind or unbind meanwhile.
    auto callbacks = m_ShowEvent;
    // Because the loop runs over the copy, a callback unbound during this round can still be
    // called once more, while one bound during it is called by Bind and not again here.
    for (auto& [handle, cb] : callbacks)
        if (cb) cb(m_State, m_Data);
}

void RedPoint::SetState(E_RedPoint nodeKey, int childKey, ERedPointState state, int data) {
    RedPoint* target = GetChild(nodeKey, childKey);
    if (target == nullptr) return;
    target->SetTreeState(state, data, true);
    // Replaces the number the climb left on the root with the sum over all direct children,
    // whatever their state, and notifies again. A root that is itself the target and has no
    // children therefore ends with data 0, and its callbacks run twice.
    int sum = 0;
    for (auto& c : m_Children) sum += c->m_Data;
    m_Data = sum;
    Notify();
}

int RedPoint::Bind(ShowEvent showEvent) {
    // Handles start at 1 and are not reused within a node, which leaves 0 free to mean "not bound"
    // in the manager's Bind. They are unique per node only, so Unbind must go to the same node.
    int handle = ++m_nextHandle;
    m_ShowEvent.emplace_back(handle, showEvent);
    if (showEvent) showEvent(m_State, m_Data);
    return handle;
}

void RedPoint::Unbind(int handle) {
    for (auto it = m_ShowEvent.begin(); it != m_ShowEvent.end(); ++it)
        if (it->first == handle) {
            m_ShowEvent.erase(it);
            return;
        }
}

// Removes every match at any depth below this node, but never the node itself. A removed node
// takes its whole subtree with it.
bool RedPoint::RemoveChild(E_RedPoint nodeKey, int childKey) {
    bool removed = false;
    for (auto it = m_Children.begin(); it != m_Children.end();) {
        if ((*it)->m_nodeKey == nodeKey && (*it)->m_childKey == childKey) {
            (*it)->Dispose();
            it = m_Children.erase(it);
            removed = true;
        } else {
            // The recursive call stands on the left of the || so that it still runs once something
            // has been removed; swapped, later branches would be skipped.
            removed = (*it)->RemoveChild(nodeKey, childKey) || removed;
            ++it;
        }
    }
    return removed;
}

void RedPoint::HideChildren() {
    // Only the state changes. The data stays, so callbacks hear Hide together with the last
    // number.
    m_State = ERedPointState::Hide;
    Notify();
    for (auto& c : m_Children) c->HideChildren();
}

void RedPoint::Dispose() {
    // Children are disposed before clear() destroys them. Resetting the key to None afterwards
    // keeps this node out of GetRoot, which refuses None.
    for (auto& c : m_Children) c->Dispose();
    m_Children.clear();
    m_Parent = nullptr;
    m_ShowEvent.clear();
    m_nodeKey = E_RedPoint::None;
    m_childKey = -1;
    m_State = ERedPointState::None;
}

// ---------------------------------------------------------------- RedPointMgrSystem

int RedPointMgrSystem::HashTaskId(const std::string& id) {
    uint32_t h = 2166136261u;
    // Reading the bytes as unsigned char keeps values above 127 from being sign-extended into the
    // hash. The multiplication wraps modulo 2^32, and the final cast makes the upper half of the
    // range negative, so child keys of task nodes may be below zero.
    for (unsigned char c : id) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

void RedPointMgrSystem::InitSystem() {
    BaseSubSystem<RedPointMgrSystem>::InitSystem();
    m_ListRedPointTrees.clear();
    // A repeated InitSystem still empties the trees but must not register the listeners twice, or
    // each event would be handled twice.
    if (m_listening) return;
    EventModule::AddListener<E_GameEvent::ItemUpdate, &RedPointMgrSystem::OnItemUpdate>(this);
    EventModule::AddListener<E_GameEvent::SettleLevle, &RedPointMgrSystem::OnSettleLevel>(this);
    EventModule::AddListener<E_GameEvent::GameDataLoaded, &RedPointMgrSystem::OnGameDataLoaded>(this);
    m_listening = true;
}

void RedPointMgrSystem::ReleaseSystem() {
    m_ListRedPointTrees.clear();
    // A talent callback still waiting is withdrawn here; 0 means none is. The handle is cleared
    // even when the save module is already gone.
    if (m_talentLoadHandle != 0) {
        if (SaveDataModule* saves = SaveDataModule::Instance()) saves->talentSaveStrategy.OffLoad(m_talentLoadHandle);
        m_talentLoadHandle = 0;
    }
    if (!m_listening) return;
    EventModule::RemoveListener<E_GameEvent::ItemUpdate, &RedPointMgrSystem::OnItemUpdate>(this);
    EventModule::RemoveListener<E_GameEvent::SettleLevle, &RedPointMgrSystem::OnSettleLevel>(this);
    EventModule::RemoveListener<E_GameEvent::GameDataLoaded, &RedPointMgrSystem::OnGameDataLoaded>(this);
    m_listening = false;
}

RedPoint* RedPointMgrSystem::AddRoot(E_RedPoint nodeKey) {
    // The child key -1 is what the Refresh methods pass to address a root. The returned pointer
    // survives growth of the list, since the vector moves only the unique_ptrs and not the nodes.
    m_ListRedPointTrees.push_back(std::make_unique<RedPoint>(nodeKey, -1));
    return m_ListRedPointTrees.back().get();
}

RedPoint* RedPointMgrSystem::Add(E_RedPoint rootKey, E_RedPoint nodeKey, E_RedPoint parrentKey, int childKey) {
    RedPoint* root = GetRoot(rootKey);
    if (root == nullptr) {
        LogUtil::Error(std::string("The red point root [") + EnumName(rootKey) + "] is invalid,please add it first");
        return nullptr;
    }
    auto node = std::make_unique<RedPoint>(nodeKey, childKey);
    // Taken before AddChild, which empties the unique_ptr on success. If no node has the parent
    // key, the new node dies with this scope and the result is null, without a log entry.
    RedPoint* raw = node.get();
    if (!root->AddChild(node, parrentKey)) return nullptr;
    return raw;
}

RedPoint* RedPointMgrSystem::GetRoot(E_RedPoint rootKey) const {
    if (rootKey == E_RedPoint::None) return nullptr;
    for (const auto& r : m_ListRedPointTrees)
        if (r->NodeKey() == rootKey) return r.get();
    return nullptr;
}

void RedPointMgrSystem::SetState(E_RedPoint rootKey, E_RedPoint nodeKey, int childKey, ERedPointState state,
                                 int data) {
    RedPoint* root = GetRoot(rootKey);
    if (root == nullptr) {
        LogUtil::Error(std::string("The red point root [") + EnumName(rootKey) + "] is invalid,please add it first");
        return;
    }
    root->SetState(nodeKey, childKey, state, data);
}

RedPoint* RedPointMgrSystem::Find(E_RedPoint rootKey, E_RedPoint nodeKey, int childKey, bool log) {
    RedPoint* root = GetRoot(rootKey);
    if (root == nullptr) {
        if (log)
            LogUtil::Error(std::string("The red point root [") + EnumName(rootKey) + "] is invalid,please add it first");
        return nullptr;
    }
    // A root asked for by its own key is returned whatever child key was given.
    if (nodeKey == rootKey) return root;
    RedPoint* node = root->GetChild(nodeKey, childKey);
    if (node == nullptr && log)
        LogUtil::Error(std::string("The red point node [") + EnumName(nodeKey) + "]  [" + std::to_string(childKey) +
                       "] is invalid,please add it first");
    return node;
}

int RedPointMgrSystem::Bind(E_RedPoint rootKey, E_RedPoint nodeKey, int childKey, RedPoint::ShowEvent showEvent) {
    RedPoint* node = Find(rootKey, nodeKey, childKey, true);
    return node ? node->Bind(std::move(showEvent)) : 0;
}

void RedPointMgrSystem::UnBind(E_RedPoint rootKey, E_RedPoint nodeKey, int childKey, int handle) {
    // Looks the node up without logging, so unbinding after a tree has been removed is quietly
    // ignored.
    if (RedPoint* node = Find(rootKey, nodeKey, childKey, false)) node->Unbind(handle);
}

void RedPointMgrSystem::Remove(E_RedPoint rootKey, E_RedPoint nodeKey, int childKey) {
    // A node key that belongs to a root drops that whole tree, whatever rootKey and childKey say.
    // Only otherwise is the key searched for inside the tree of rootKey.
    for (auto it = m_ListRedPointTrees.rbegin(); it != m_ListRedPointTrees.rend(); ++it)
        if ((*it)->NodeKey() == nodeKey) {
            (*it)->Dispose();
            // The base() of a reverse iterator points one past its element, so the step forward is
            // needed to erase the right one: with three roots and the last one matched, it.base()
            // is end() and next(it).base() is index 2.
            m_ListRedPointTrees.erase(std::next(it).base());
            return;
        }
    if (RedPoint* root = GetRoot(rootKey)) root->RemoveChild(nodeKey, childKey);
}

void RedPointMgrSystem::BuildTrees() {
    const cfg::Tables* t = PlayerConfig();
    // Each root is added before its Refresh call, because SetState on an absent root only logs an
    // error. Likewise the daily and weekly groups must exist before the task rows are hung below
    // them: RefreshDays 1 goes to the daily group, any other value to the weekly one.
    AddRoot(E_RedPoint::Tower_Root);
    RefreshTower();

    AddRoot(E_RedPoint::Task_Root);
    Add(E_RedPoint::Task_Root, E_RedPoint::Task_Daily, E_RedPoint::Task_Root, -1);
    Add(E_RedPoint::Task_Root, E_RedPoint::Task_Weekly, E_RedPoint::Task_Root, -1);
    if (t != nullptr) {
        for (const auto& row : t->TblDailyTaskConfig.DataList())
            Add(E_RedPoint::Task_Root, E_RedPoint::Task_Daily_List,
                row.RefreshDays == 1 ? E_RedPoint::Task_Daily : E_RedPoint::Task_Weekly, HashTaskId(row.Id));
        for (const auto& row : t->TblActivityTaskConfig.DataList())
            Add(E_RedPoint::Task_Root, E_RedPoint::Task_Activity_Reward_List,
                row.RefreshDays == 1 ? E_RedPoint::Task_Daily : E_RedPoint::Task_Weekly, HashTaskId(row.Id));
    }

    AddRoot(E_RedPoint::Shop_Root);
    RefreshShop();

    AddRoot(E_RedPoint::Talent_Root);
    RefreshTalent();
    // The talent record loads in a later step: the dot is computed when it
    // arrives, not only at the next item change.
    SaveDataModule* saves = SaveDataModule::Instance();
    if (saves != nullptr && !saves->talentSaveStrategy.Loaded() && m_talentLoadHandle == 0)
        m_talentLoadHandle = saves->talentSaveStrategy.OnLoad([] {
            RedPointMgrSystem* self = RedPointMgrSystem::Instance();
            if (self == nullptr) return;
            // Cleared first, so that ReleaseSystem does not try to withdraw a callback that has
            // already run.
            self->m_talentLoadHandle = 0;
            if (self->GetRoot(E_RedPoint::Talent_Root) != nullptr) self->RefreshTalent();
        });

    AddRoot(E_RedPoint::Carnival_Task_Root);
    for (int i = 0; i < 7; ++i)
        Add(E_RedPoint::Carnival_Task_Root, E_RedPoint::Carnival_Task_Tab_List, E_RedPoint::Carnival_Task_Root, i);
    if (t != nullptr) {
        const GameSaveData* game = SaveDataModule::GameSave();
        int day = game ? game->GetLoginDayPhysical() : 0;
        for (const auto& row : t->TblCarnivalDailyTaskConfig.DataList()) {
            // Relies on rows in ascending RefreshDays: on day 3 the first row with 4 ends the
            // loop, and nothing after it is looked at. Without a save the day is 0.
            if (row.RefreshDays > day) break;
            Add(E_RedPoint::Carnival_Task_Root, E_RedPoint::Carnival_Task_Daily_List, E_RedPoint::Carnival_Task_Root,
                HashTaskId(row.Id));
        }
        for (const auto& row : t->TblCarnivalActivityTaskConfig.DataList())
            Add(E_RedPoint::Carnival_Task_Root, E_RedPoint::Carnival_Activity_Reward_List,
                E_RedPoint::Carnival_Task_Root, HashTaskId(row.Id));
    }
}

void RedPointMgrSystem::RefreshTower() {
    // One unlocked tower whose next upgrade can be paid is enough. Without tower data or the tower
    // system the dot is set to Hide.
    bool show = false;
    TowerSaveData* towers = SaveDataModule::TowerSave();
    GameSystem_Tower* system = GameSystem_Tower::Instance();
    if (towers != nullptr && system != nullptr) {
        // A copy: the ledger lookups below must not meet a refilled list.
        std::vector<TowerData> all = towers->GetAllTowerData();
        for (const TowerData& d : all) {
            if (d.TowerType() == E_TowerLockType::Lock) continue;
            auto cost = system->GetTowerUpgradeCost(d);
            // The top level's row carries an empty cost: nothing to upgrade,
            // so a tower there never lights the dot.
            if (!cost || cost->empty()) continue;
            // Every entry of the cost must be covered: 100 of one item and 5 of another fail with
            // balances of 120 and 4.
            bool payable = true;
            for (const cfg::StringInt& c : *cost)
                if (AccountUtil::GetAccountItemCountById(c.Id) < c.IntValue) {
                    payable = false;
                    break;
                }
            if (payable) {
                show = true;
                break;
            }
        }
    }
    SetState(E_RedPoint::Tower_Root, E_RedPoint::Tower_Root, -1, show ? ERedPointState::Show : ERedPointState::Hide, 0);
}

void RedPointMgrSystem::RefreshShop() {
    // An unset hook counts as nothing to collect, so the dot hides instead of calling an empty
    // function.
    bool show = ShopCanGetReward && ShopCanGetReward();
    SetState(E_RedPoint::Shop_Root, E_RedPoint::Shop_Root, -1, show ? ERedPointState::Show : ERedPointState::Hide, 0);
}

void RedPointMgrSystem::RefreshTalent() {
    const TalentData* talent = SaveDataModule::TalentSave();
    const cfg::Tables* t = PlayerConfig();
    // Without the record or the tables the dot keeps its present state.
    if (talent == nullptr || t == nullptr) return;
    const auto& rows = t->TblTalentTree.DataList();
    if (talent->unLockNum < 0) return;
    // With every row bought there is nothing left to buy.
    bool show = false;
    if (talent->unLockNum < static_cast<int>(rows.size())) {
        // The number of bought rows is also the index of the next one: with 2 bought, rows[2], the
        // third row, sets the price. The negative check above keeps this cast from producing a
        // huge index.
        const cfg::TalentTreeConfig& row = rows[static_cast<size_t>(talent->unLockNum)];
        show = AccountUtil::PeekAccountItemCount(cfg::E_ItemType::Gem) >= row.CostValue;
    }
    SetState(E_RedPoint::Talent_Root, E_RedPoint::Talent_Root, -1, show ? ERedPointState::Show : ERedPointState::Hide,
             0);
}

void RedPointMgrSystem::OnItemUpdate() {
    RefreshTower();
    RefreshShop();
    RefreshTalent();
}

void RedPointMgrSystem::OnSettleLevel(bool, int) {
    // Runs after a won and a lost level alike; the talent dot is left to item changes.
    RefreshTower();
    RefreshShop();
}

void RedPointMgrSystem::OnGameDataLoaded() { BuildTrees(); }
