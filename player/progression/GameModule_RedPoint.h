// The string-keyed red points: nodes named by a text key, each with its own
// flag and a count of active children. A node is active while its own flag
// is set or one of its children is active; a change that turns a node on or
// off broadcasts RefreshRed with its key and is reported up the parents.
// Nodes are added only below an existing parent key, so the maps the game
// creates stay empty and GetRed answers false; the display UIRedPoint reads
// GameModule_RedPoint.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "framework/core/BaseGameModule.h"

class RedPointNode {
public:
    RedPointNode(std::string key, RedPointNode* parent) : key(std::move(key)), parent(parent) {}

    std::string key;
    RedPointNode* parent = nullptr;

    bool Active() const { return selfActive || childrenActiveCount > 0; }
    bool ChildActive() const { return childrenActiveCount > 0; }
    bool SelfActive() const { return selfActive; }
    int ChildrenActiveCount() const { return childrenActiveCount; }
    // Stores a new value; unless active children keep the node on, announces
    // the node (RefreshRed) and reports the change to its parent.
    void SelfActive(bool value);

    // Moves the node's count of active children by one (up when active) and
    // carries the report on while the node's own state flips. A count that
    // would fall below 0 stops the report unchanged; a self-active node
    // stops it after counting.
    static void Report(RedPointNode* node, bool active);

private:
    bool selfActive = false;
    int childrenActiveCount = 0;
};

// A map of string-keyed red points.
class RedPointManager {
public:
    // Whether the node is active; false for an absent key.
    bool GetRed(const std::string& key) const;
    // Sets the node's own flag; absent keys are ignored.
    void SetRed(const std::string& key, bool show);
    // Adds a node below an existing parent key; an absent parent or a key
    // already present adds nothing. Returns whether the node was added.
    bool AddRed(const std::string& key, const std::string& parentKey, bool show);
    void Clear() { m_nodes.clear(); }

private:
    std::map<std::string, std::unique_ptr<RedPointNode>> m_nodes;
};

// The game module holding the string-keyed red points; its hooks do nothing.
class GameModule_RedPoint : public BaseGameModule<GameModule_RedPoint> {
public:
    GameModule_RedPoint() = default;
    GameModule_RedPoint(const GameModule_RedPoint& o) : BaseGameModule<GameModule_RedPoint>(o) {}

    void InitGameModule() override {}
    void ReleaseGameModule() override {}

    bool GetRed(const std::string& key) const { return m_points.GetRed(key); }
    void SetRed(const std::string& key, bool show) { m_points.SetRed(key, show); }
    bool AddRed(const std::string& key, const std::string& parentKey, bool show) {
        return m_points.AddRed(key, parentKey, show);
    }

private:
    RedPointManager m_points;
};
