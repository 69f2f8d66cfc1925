/*
 * Turns the text of action files into shared Action records, filed by group, and answers lookups
 * from them. LoadAllActionData fetches the text assets of each label and hands them one by one to
 * ReadActionFile, which builds a group aside and files it only when the whole text was accepted,
 * so a dropped file leaves the tables as they were. m_groups and m_groupOrder change together:
 * every name in the order list has its group. LoadActionAssets walks what is filed at that moment,
 * so it has to run after the loading.
 */
#include "actions/PropertyMgr.h"

#include <filesystem>
#include <stdexcept>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"

namespace Tessary::ActionEngine {

namespace {

// The result is a view into the caller's text and lives only as long as that does. Blank text
// becomes empty, which the parser then rejects.
std::string_view TrimText(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    // A byte-order mark is white space to the reader as well.
    if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Used for log text only, on the raw element, because a failed Deserialize leaves no usable
// record. A missing key gives an empty text and a non-string its JSON form, so an ID of 7 reads
// "7".
std::string ValueText(const Json& element, const char* key) {
    if (!element.is_object()) return {};
    auto it = element.find(key);
    if (it == element.end()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// Writes the caller's string only when a file is dropped; after a successful read it still holds
// what it held before.
void Dropped(const std::string& assetName, const std::string& reason, std::string* error) {
    engine::Log::Error("[QX] 动作文件未加载 action file dropped: " + assetName + ": " + reason);
    if (error) *error = reason;
}

}  // namespace

// Only the last extension goes: "a/hero.v2.json" gives "hero.v2". Folders do not count, so
// "a/hero.json" and "b/hero.json" name the same group and the second one read is dropped.
std::string PropertyMgr::AssetName(const std::string& address) {
    return std::filesystem::path(address).stem().string();
}

bool PropertyMgr::ReadActionFile(const std::string& assetName, std::string_view text, std::string* error) {
    Json root;
    try {
        root = Json::parse(TrimText(text));
    } catch (const std::exception& e) {
        Dropped(assetName, std::string("not JSON: ") + e.what(), error);
        return false;
    }
    // Child answers null for a missing key and for JSON null alike, so both end in the same
    // message. An empty array passes and files a group without actions.
    const Json* list = root.is_object() ? JsonHelper::Child(&root, "Property") : nullptr;
    if (!list || !list->is_array()) {
        Dropped(assetName, "the root object holds no \"Property\" list", error);
        return false;
    }
    if (m_groups.count(assetName)) {
        Dropped(assetName, "a second action file of the group \"" + assetName + "\"", error);
        return false;
    }
    // Stays local until every element has been read; the early returns below discard it whole.
    Group group;
    for (const Json& element : *list) {
        auto action = std::make_shared<Action>();
        try {
            action->Deserialize(&element);
        } catch (const std::exception& e) {
            engine::Log::Error(" Action 加载异常，检查Action的Json数据是否正确:\n单位：" + assetName +
                               ",ID：" + ValueText(element, "ID") + ",Name:" + ValueText(element, "Name") +
                               "，\n \n Exception: " + e.what() + "，StackTrace: " + engine::CaptureStackTrace(1));
            Dropped(assetName, "action \"" + ValueText(element, "Name") + "\": " + e.what(), error);
            return false;
        }
        // The name is the lookup key of the group, so an action without one could not be reached.
        if (action->NameIsNull) {
            Dropped(assetName, "an action (ID \"" + action->ID + "\") has no name", error);
            return false;
        }
        if (group.byName.count(action->Name)) {
            engine::Log::Error("[QX] 动作重名 duplicate action name in " + assetName + ": \"" + action->Name +
                               "\" (the later one is left out)");
            // The first action of a name wins. The later one enters neither container, which keeps
            // order and byName holding the same records.
            continue;
        }
        // This must come before the move below, which empties the pointer that the name is read
        // through.
        group.byName.emplace(action->Name, action);
        group.order.push_back(std::move(action));
    }
    m_groups.emplace(assetName, std::move(group));
    m_groupOrder.push_back(assetName);
    return true;
}

engine::Task<void> PropertyMgr::LoadAllActionData() {
    for (const std::string& key : QXActionKeys) {
        engine::AssetListResult<engine::TextAsset> r = co_await engine::Assets::LoadByLabel<engine::TextAsset>(key);
        // Ends the task at this label; groups filed from earlier labels stay.
        if (!r.ok) throw std::runtime_error("action files \"" + key + "\": " + r.error);
        for (const auto& asset : r.assets) {
            if (!asset) {
                engine::Log::Error("QX Action加载异常");
                continue;
            }
            // The result is not needed here: a dropped file has already been logged, and the next
            // one is still read.
            ReadActionFile(AssetName(asset->address()), asset->text());
        }
    }
}

engine::Task<void> PropertyMgr::LoadActionAssets() {
    // A snapshot: the tables do not change while the preloads are awaited,
    // but a test may reset the library meanwhile.
    std::vector<std::shared_ptr<Action>> actions;
    // The copied shared pointers keep each record alive across the awaits below, even when Destroy
    // clears the tables in between.
    for (const std::string& name : m_groupOrder)
        for (const auto& a : m_groups.at(name).order) actions.push_back(a);
    for (const auto& action : actions) {
        for (const auto& evt : action->EventList) {
            engine::Log::Info("触发Event加载: Event: Tessary.ActionEngine.ActionEvent");
            // An event without data is passed over. Each Load finishes before the next one starts.
            if (IEventData* data = evt->EventData()) co_await data->Load();
        }
    }
}

// The id is matched against the action's Name, not its ID field. Every caller gets the same shared
// record, not a copy. Each miss is logged, so HasAction is the one to use for a mere test.
std::shared_ptr<Action> PropertyMgr::GetAction(const std::string& group, const std::string& id) const {
    if (id.empty()) {
        engine::Log::Error("Action ID 是空的，检查技能对应的Action ID是否正确！");
        return nullptr;
    }
    auto g = m_groups.find(group);
    if (g == m_groups.end()) {
        LogMgr::Instance().Logf(ELogType::ELT_ERROR, "Property", "the \"{0}\" of ActionGroup is not exist!!!", {group});
        return nullptr;
    }
    auto a = g->second.byName.find(id);
    if (a == g->second.byName.end()) {
        LogMgr::Instance().Logf(ELogType::ELT_ERROR, "Property", "the \"{0}\" of action's property is not exist!!!", {id});
        return nullptr;
    }
    return a->second;
}

bool PropertyMgr::HasAction(const std::string& group, const std::string& id) const {
    auto g = m_groups.find(group);
    return g != m_groups.end() && g->second.byName.count(id) != 0;
}

// Returns a copy of the list, but the records in it are the shared ones. An unknown group gives an
// empty list without a log entry, just as a group without actions does; HasGroup tells them apart.
std::vector<std::shared_ptr<Action>> PropertyMgr::GroupActions(const std::string& group) const {
    auto g = m_groups.find(group);
    return g == m_groups.end() ? std::vector<std::shared_ptr<Action>>{} : g->second.order;
}

// Records that others still hold by shared pointer outlive this. Afterwards files with the same
// group names can be read again.
void PropertyMgr::Destroy() {
    m_groups.clear();
    m_groupOrder.clear();
    m_player.clear();
    m_monster.clear();
    m_weapon.clear();
    m_buff.clear();
}

namespace {
// The answer is a bare pointer owned by the table, so callers must not keep it past Destroy. The
// id replaces {0} in the format.
const IProperty* Lookup(const std::map<int, std::shared_ptr<IProperty>>& table, int id, const char* format) {
    auto it = table.find(id);
    if (it != table.end()) return it->second.get();
    LogMgr::Instance().Logf(ELogType::ELT_ERROR, "Property", format, {std::to_string(id)});
    return nullptr;
}
}  // namespace

const IProperty* PropertyMgr::GetPlayerProperty(int id) const {
    return Lookup(m_player, id, "the \"{0}\" of player's property is not exist!!!");
}
const IProperty* PropertyMgr::GetMonsterProperty(int id) const {
    return Lookup(m_monster, id, "the \"{0}\" of monster's property is not exist!!!");
}
const IProperty* PropertyMgr::GetWeaponProperty(int id) const {
    return Lookup(m_weapon, id, "the \"{0}\" of weapon's property is not exist!!!");
}
const IProperty* PropertyMgr::GetBuffProperty(int id) const {
    return Lookup(m_buff, id, "the \"{0}\" of BuffProperty is not exists!");
}

}  // namespace Tessary::ActionEngine
