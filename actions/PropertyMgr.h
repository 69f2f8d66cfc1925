// The action library: reads every action file of the label "QXActions" once
// during start-up and answers lookups by group (the file's asset name) and
// action name.
//
// Reading a file: the root object's "Property" array holds the actions. An
// action that fails to read (or has no name) drops the whole file, and a
// second file of one group name is dropped; every dropped file is logged with
// its name and the reason. A second action of one name in a file is an
// error naming the file and the action: that action is left out and the rest
// of the file still loads.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "actions/Action.h"
#include "actions/ActionFramework.h"
#include "engine/core/Task.h"

namespace Tessary::ActionEngine {

class PropertyMgr : public Singleton<PropertyMgr> {
public:
    static inline std::vector<std::string> QXActionKeys{"QXActions"};

    // Every text asset of the labels in QXActionKeys, read in the order the
    // asset system delivers them. Fails (the error names the label and the
    // file) when a label cannot be loaded; dropped files do not fail it.
    engine::Task<void> LoadAllActionData();
    // Lets every event's data load its assets, one after another, groups in
    // filing order; a failing preload fails the task.
    engine::Task<void> LoadActionAssets();

    // Reads one file; true when its group was filed. `error` (when given)
    // receives why a file was dropped.
    bool ReadActionFile(const std::string& assetName, std::string_view text, std::string* error = nullptr);

    std::shared_ptr<Action> GetAction(const std::string& group, const std::string& id) const;
    bool HasAction(const std::string& group, const std::string& id) const;
    bool HasGroup(const std::string& group) const { return m_groups.count(group) != 0; }
    // Group names in filing order; a group's actions in file order.
    const std::vector<std::string>& GroupNames() const { return m_groupOrder; }
    std::vector<std::shared_ptr<Action>> GroupActions(const std::string& group) const;

    void Init() {}
    void Destroy();

    // Property tables nothing fills in this game: each lookup logs and answers null.
    const IProperty* GetPlayerProperty(int id) const;
    const IProperty* GetMonsterProperty(int id) const;
    const IProperty* GetWeaponProperty(int id) const;
    const IProperty* GetBuffProperty(int id) const;

    // The group name of an asset address: its file name without the extension.
    static std::string AssetName(const std::string& address);

private:
    struct Group {
        std::vector<std::shared_ptr<Action>> order;
        std::unordered_map<std::string, std::shared_ptr<Action>> byName;
    };
    std::unordered_map<std::string, Group> m_groups;
    std::vector<std::string> m_groupOrder;
    std::map<int, std::shared_ptr<IProperty>> m_player, m_monster, m_weapon, m_buff;
};

}  // namespace Tessary::ActionEngine
