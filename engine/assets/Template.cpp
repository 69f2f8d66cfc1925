// Building scene-object trees from JSON.
#include "engine/assets/Template.h"

#include "engine/assets/FieldReader.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// These keys pass ReadNode without a warning. A node field added later needs an entry here as well
// as a read, or correct data is reported as unknown.
const char* const kNodeKeys[] = {"name", "active", "tag", "layer", "position", "rotation", "scale", "components", "children"};

std::string ObjectContext(const std::string& source, const std::string& path) {
    return source + ", object \"" + path + "\"";
}

// Runs before any other read of a node, because the path quoted in later errors is built from this
// name. Errors here can therefore only say which parent the node sits below, with "<root>"
// standing for an empty parent path.
std::string NodeName(const nlohmann::json& node, const std::string& source, const std::string& parentPath) {
    if (!node.is_object())
        throw AssetError(source + ", object below \"" + (parentPath.empty() ? "<root>" : parentPath) + "\" must be a JSON object");
    auto it = node.find("name");
    if (it == node.end() || !it->is_string())
        throw AssetError(source + ", object below \"" + (parentPath.empty() ? "<root>" : parentPath) +
                         "\", field \"name\" must be a text");
    return it->get<std::string>();
}

// Holds a node's plain fields until its object exists, so BuildNode can read them all before it
// creates anything.
struct NodeSettings {
    bool active = true;
    std::string tag = "Untagged";
    int layer = 0;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::one();
};

// Reads the plain fields but checks only the shape of "components" and "children". Validate and
// BuildNode rely on that check when they index the one and walk the other.
NodeSettings ReadNode(const nlohmann::json& node, const std::string& context, bool warn) {
    FieldReader r(node, context);
    NodeSettings s;
    r.Read("active", s.active);
    r.Read("tag", s.tag);
    r.Read("layer", s.layer);
    if (s.layer < 0 || s.layer > 31) r.Fail("layer", "must be 0 to 31");
    r.Read("position", s.position);
    r.Read("rotation", s.rotation);
    r.Read("scale", s.scale);
    const nlohmann::json* comps = nullptr;
    if (node.contains("components")) {
        comps = &node["components"];
        if (!comps->is_array()) r.Fail("components", "must be a list");
    }
    if (node.contains("children") && !node["children"].is_array()) r.Fail("children", "must be a list");
    // An unknown key never fails the node. It is logged when `warn` is set, and otherwise this
    // loop has no effect.
    for (auto it = node.begin(); it != node.end(); ++it) {
        bool known = false;
        for (const char* k : kNodeKeys) known = known || it.key() == k;
        if (!known && warn) Log::Warning(context + ": unknown field \"" + it.key() + "\" ignored");
    }
    return s;
}

// Creates one component from its entry and reads its fields (not yet attached).
std::unique_ptr<Component> MakeComponent(const nlohmann::json& entry, size_t index, const std::string& objectContext,
                                         const ComponentRegistry::Entry** typeOut, bool warn) {
    // The index counts from zero, so the second entry is reported as components[1].
    std::string where = "components[" + std::to_string(index) + "]";
    if (!entry.is_object()) throw AssetError(objectContext + ", field \"" + where + "\" must be a JSON object");
    auto t = entry.find("type");
    if (t == entry.end() || !t->is_string())
        throw AssetError(objectContext + ", field \"" + where + ".type\" must be a component type name");
    std::string typeName = t->get<std::string>();
    const ComponentRegistry::Entry* type = ComponentRegistry::Find(typeName);
    if (!type)
        throw AssetError(objectContext + ", field \"" + where + ".type\" names unknown component type \"" + typeName + "\"");
    std::string context = objectContext + ", component \"" + typeName + "\" (" + where + ")";
    FieldReader r(entry, context);
    // The type was already taken from the entry above. Reading it again through the reader marks
    // the key as used, which keeps it out of UnreadKeys below.
    std::string ignored;
    r.Read("type", ignored);
    bool enabled = true;
    r.Read("enabled", enabled);
    // Owned here until it is returned, so a throw from ReadFields also frees the component.
    std::unique_ptr<Component> c = type->create();
    c->SetEnabled(enabled);
    try {
        c->ReadFields(r);
    } catch (const AssetError&) {
        // Passed on unchanged. Other standard exceptions are turned into an AssetError below, with
        // the object and component put in front of their text.
        throw;
    } catch (const std::exception& e) {
        throw AssetError(context + ": " + e.what());
    }
    // Must come after ReadFields, since a key counts as unread until the component has asked for
    // it.
    if (warn)
        for (const std::string& k : r.UnreadKeys()) Log::Warning(context + ": unknown field \"" + k + "\" ignored");
    *typeOut = type;
    return c;
}

// Walks the tree in the same order as BuildNode, components before children, but creates no scene
// object. The first error ends the walk by throwing, while unknown fields are logged and the walk
// goes on.
void Validate(const nlohmann::json& node, const std::string& source, const std::string& parentPath) {
    std::string name = NodeName(node, source, parentPath);
    // A child "Barrel" below "Tower" gets the path "Tower/Barrel"; the root's path is just its
    // name.
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    std::string context = ObjectContext(source, path);
    ReadNode(node, context, true);
    if (auto it = node.find("components"); it != node.end()) {
        // Made only to read their fields: they join no object.
        ComponentRegistry::FieldCheckScope checking;
        for (size_t i = 0; i < it->size(); ++i) {
            const ComponentRegistry::Entry* type = nullptr;
            MakeComponent((*it)[i], i, context, &type, true);
        }
    }
    if (auto it = node.find("children"); it != node.end())
        for (const auto& child : *it) Validate(child, source, path);
}

// `warn`: report unknown fields (templates were checked, and warned, when they loaded).
GameObject* BuildNode(const nlohmann::json& node, Transform* parent, const std::string& source,
                      const std::string& parentPath, bool isRoot, bool warn) {
    std::string name = NodeName(node, source, parentPath);
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    std::string context = ObjectContext(source, path);
    // Read before the object is created, so a bad plain field throws while this node has nothing
    // to undo.
    NodeSettings s = ReadNode(node, context, warn);
    // The root holds back every hook until the tree is complete; children are
    // created below it, so they stay quiet too.
    GameObject* go = isRoot ? GameObject::CreateUnactivated(name, parent) : GameObject::Create(name, parent);
    try {
        go->SetTag(s.tag);
        go->SetLayer(s.layer);
        if (auto it = node.find("components"); it != node.end())
            for (size_t i = 0; i < it->size(); ++i) {
                const ComponentRegistry::Entry* type = nullptr;
                std::unique_ptr<Component> c = MakeComponent((*it)[i], i, context, &type, warn);
                go->AddComponent(std::move(c), *type->type);
            }
        // Fetched only after the components are attached, because a component of a transform type
        // replaces the object's transform. A pointer taken earlier could be the replaced one.
        Transform* t = go->transform();
        t->SetLocalPositionAndRotation(s.position, s.rotation);
        t->SetLocalScale(s.scale);
        if (auto it = node.find("children"); it != node.end())
            for (const auto& child : *it) BuildNode(child, t, source, path, false, warn);
        // Set last, when the components, placement and children of this object are all in place.
        go->SetActive(s.active);
    } catch (...) {
        // A failure in a child passes up through each level's handler, and only the root destroys,
        // taking the whole partial tree with it.
        if (isRoot) DestroyImmediate(go);  // nothing of a failed build stays behind
        throw;
    }
    return go;
}
}  // namespace

Template::Template(std::string name, nlohmann::json root) : m_name(std::move(name)), m_root(std::move(root)) {
    // Uses the members because both parameters have been moved from by now. A throw here leaves
    // the constructor, so a Template that exists has passed the check.
    Validate(m_root, "template \"" + m_name + "\"", "");
}

// This JSON has not been through Validate, so the last argument turns on warnings for unknown
// fields during the build.
GameObject* Template::Build(const nlohmann::json& node, Transform* parent, const std::string& context) {
    return BuildNode(node, parent, context, "", true, true);
}

// Builds with warnings off, as the constructor has already reported unknown fields, then releases
// the held hooks with FinishCreation.
GameObject* Template::InstantiateOrThrow(Transform* parent) const {
    GameObject* root = BuildNode(m_root, parent, "template \"" + m_name + "\"", "", true, false);
    root->FinishCreation();
    return root;
}

// The same build as InstantiateOrThrow without its last step, which is left to the caller.
GameObject* Template::InstantiateUnfinished(Transform* parent) const {
    return BuildNode(m_root, parent, "template \"" + m_name + "\"", "", true, false);
}

GameObject* Template::Instantiate(Transform* parent) const {
    try {
        return InstantiateOrThrow(parent);
    } catch (const std::exception& e) {
        Log::Error(std::string("Instantiate failed: ") + e.what());
        return nullptr;
    }
}

// The given position and rotation replace those of the template's root, while its scale is kept.
// They are set before FinishCreation so that the hooks already see the final placement.
GameObject* Template::Instantiate(Vector3 position, Quaternion rotation, Transform* parent) const {
    try {
        GameObject* root = BuildNode(m_root, parent, "template \"" + m_name + "\"", "", true, false);
        root->transform()->SetPosition(position);
        root->transform()->SetRotation(rotation);
        root->FinishCreation();
        return root;
    } catch (const std::exception& e) {
        Log::Error(std::string("Instantiate failed: ") + e.what());
        return nullptr;
    }
}

}  // namespace engine
