// The entry component of the build's first scene: hands over to the scene
// "Loading", replacing the loaded scenes. AutoAwake switches two objects on
// and off when it is created.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class EnterLoading : public engine::Component {
public:
    static constexpr const char* kLoadingScene = "Loading";
    void Start() override;
};

class AutoAwake : public engine::Component {
public:
    AutoAwake() = default;
    AutoAwake(const AutoAwake& o)
        : engine::Component(o), theObject1(o.theObject1), theObject2(o.theObject2),
          m_path1(o.m_path1), m_path2(o.m_path2) {}

    // Designer fields: "theObject1" and "theObject2", paths of scene objects.
    void ReadFields(engine::FieldReader& reader) override;
    // Activates theObject1, then deactivates theObject2 (each when set).
    void Awake() override;

    engine::WeakRef<engine::GameObject> theObject1;
    engine::WeakRef<engine::GameObject> theObject2;

private:
    std::string m_path1, m_path2;
};
