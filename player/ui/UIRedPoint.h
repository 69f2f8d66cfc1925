// A string-keyed red dot display: shows its "red" child exactly while
// GameModule_RedPoint reports its key active. It refreshes when enabled,
// when its key changes and on RefreshRed for its own key.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class UIRedPoint : public engine::Component {
public:
    UIRedPoint() = default;
    UIRedPoint(const UIRedPoint& o) : engine::Component(o), key(o.key), m_redName(o.m_redName) {}

    // Designer fields: "key" and "red" (the name of the child that is the dot).
    std::string key;
    engine::WeakRef<engine::GameObject> red;

    const std::string& Key() const { return key; }
    // A different key refreshes the dot.
    void Key(const std::string& value);
    void Refresh();

    void ReadFields(engine::FieldReader& reader) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnRefreshRed(const std::string& changedKey);

    std::string m_redName = "red";
    bool m_listening = false;
};
