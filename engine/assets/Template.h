// Templates: JSON object trees instantiated into fresh scene-object trees.
//
//   {
//     "name": "Tower",                 // required: the root object's name
//     "active": true, "tag": "Untagged", "layer": 0,
//     "position": [0, 0, 0], "rotation": [0, 0, 0], "scale": [1, 1, 1],   // local
//     "components": [
//       { "type": "Gun", "enabled": true, "range": 3.5 }   // other keys: designer fields
//     ],
//     "children": [ { "name": "Barrel", ... } ]
//   }
//
// Component types are looked up by name in the ComponentRegistry; each reads
// its own fields (Component::ReadFields). A component whose "type" is a
// transform type (the UI rectangle node) replaces the object's transform.
// A template is checked when it loads (every type known, every field readable);
// an unknown type or a bad field fails the load with an error naming the
// template, the object, the component and the field.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/Asset.h"
#include "engine/core/Math.h"

namespace engine {

class GameObject;
class Transform;

class Template : public Asset {
public:
    // `name` names the template in error messages (its address when loaded).
    // Throws AssetError when the tree is malformed, a type unknown or a field bad.
    Template(std::string name, nlohmann::json root);

    const std::string& name() const { return m_name; }
    const nlohmann::json& json() const { return m_root; }

    // A fresh tree (a root of the active scene, or a child of `parent` keeping the
    // template's local placement). Hooks run when it is complete: Awake and
    // OnEnable of every active component, parents first. Returns null and logs
    // the error when a component rejects its fields.
    GameObject* Instantiate(Transform* parent = nullptr) const;
    GameObject* Instantiate(Vector3 position, Quaternion rotation, Transform* parent = nullptr) const;
    // As Instantiate, but throws AssetError instead of logging.
    GameObject* InstantiateOrThrow(Transform* parent = nullptr) const;

    // The tree with its hooks held back until FinishCreation() (scene files place it first).
    GameObject* InstantiateUnfinished(Transform* parent) const;

    // Builds one node tree from JSON without checking anything first (scene files
    // use this); unknown fields are warned. `context` names the source in errors.
    // Hooks wait for FinishCreation() on the returned root. Throws AssetError.
    static GameObject* Build(const nlohmann::json& node, Transform* parent, const std::string& context);

private:
    std::string m_name;
    nlohmann::json m_root;
};

}  // namespace engine
