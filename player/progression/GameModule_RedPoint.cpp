/*
 * Keeps a tree of flagged nodes in step, so that a parent is active while a child is. SelfActive
 * changes one node's own flag, and Report carries the change upward one count at a time, stopping
 * at the first ancestor whose state does not flip. RedPointManager finds the nodes by key.
 */
#include "player/progression/GameModule_RedPoint.h"

#include "framework/events/EventModule.h"

void RedPointNode::SelfActive(bool value) {
    if (value == selfActive) return;
    selfActive = value;
    if (ChildActive()) return;  // the node stays on through its children
    EventModule::BroadCast<E_GameEvent::RefreshRed>(key);
    Report(parent, value);
}

void RedPointNode::Report(RedPointNode* node, bool active) {
    while (node != nullptr) {
        const int before = node->childrenActiveCount;
        const int after = before + (active ? 1 : -1);
        if (after < 0) return;
        node->childrenActiveCount = after;
        if (node->selfActive) return;
        // Going from 2 active children to 1 flips nothing and ends the climb; going from 1 to 0
        // does, and the parent is told.
        const bool crossed = (before == 0) != (after == 0);
        if (!crossed) return;
        EventModule::BroadCast<E_GameEvent::RefreshRed>(node->key);
        active = after > 0;
        node = node->parent;
    }
}

bool RedPointManager::GetRed(const std::string& key) const {
    auto it = m_nodes.find(key);
    return it != m_nodes.end() && it->second->Active();
}

void RedPointManager::SetRed(const std::string& key, bool show) {
    auto it = m_nodes.find(key);
    if (it != m_nodes.end()) it->second->SelfActive(show);
}

bool RedPointManager::AddRed(const std::string& key, const std::string& parentKey, bool show) {
    auto parent = m_nodes.find(parentKey);
    if (parent == m_nodes.end() || m_nodes.count(key) != 0) return false;
    auto node = std::make_unique<RedPointNode>(key, parent->second.get());
    RedPointNode* raw = node.get();
    m_nodes.emplace(key, std::move(node));
    // Activated only once it is in the map, so a RefreshRed listener that calls GetRed finds it.
    if (show) raw->SelfActive(true);
    return true;
}
