// The root of the running game: the persistent component that owns every game
// module. Before its first frame it adds the ten start-up modules in a fixed
// order and starts the game-play module; afterwards it runs the four update
// passes over the modules and forwards focus, pause and quit to them; when it
// is destroyed every module is pre-released and then released.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "framework/core/BaseGameModule.h"
#include "framework/core/UpdateProcesser.h"

class GameInstance : public engine::Component {
public:
    using Module = BaseGameModule<>;

    GameInstance() = default;
    // A copy (template instance) starts with no modules.
    GameInstance(const GameInstance& o) : engine::Component(o) {}

    // The live game instance; set when it is created.
    static GameInstance* Instance() { return s_instance; }

    // An active T on this object or a descendant is returned as it is (not
    // listed, initialised or registered again). Otherwise a child object
    // "<T>_DynamicInstance" is created with a T, which is listed, initialised
    // and registered, and returned.
    template <class T>
    T* AddGameModule() {
        if (T* found = FindModule<T>()) return found;
        T* created = CreateModule<T>();
        AddGameModule(created);
        return created;
    }
    // Lists the module, initialises it and registers it for its passes. A
    // module that is already listed is left as it is.
    void AddGameModule(Module* gameModule);

    // The modules in the order they were added.
    const std::vector<Module*>& GameModules() const { return baseGameModules; }
    const UpdateProcesser& Processer() const { return m_updateProcesser; }
    bool InitFinished() const { return m_initFinished; }

    // The ten start-up modules, in order; a later library can put its own
    // module class in a slot before the game instance starts.
    using ModuleAdder = Module* (*)(GameInstance&);
    struct StartupSlot {
        std::string name;
        ModuleAdder add = nullptr;
    };
    static std::array<StartupSlot, 10>& StartupModules();
    template <class T>
    static void SetStartupModule(size_t index, std::string name) {
        StartupModules().at(index) = StartupSlot{std::move(name), &AddStartupModule<T>};
    }
    // The default slots (tests).
    static void ResetStartupModules();

    // Module creation, run before the first frame.
    void InitGameModule();

    // A module that is being destroyed leaves the lists.
    void ForgetModule(Module* gameModule);
    // Pre-release, then release, of every module; once.
    void ReleaseModules();

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    // Tests: forget the instance.
    static void ResetInstance() { s_instance = nullptr; }

private:
    template <class T>
    T* FindModule() const {
        for (T* t : gameObject()->GetComponentsInChildren<T>(false))
            if (t->isActiveAndEnabled() || t->gameObject()->activeInHierarchy()) return t;
        return nullptr;
    }
    template <class T>
    T* CreateModule() {
        auto* go = engine::GameObject::Create(engine::ShortTypeName(typeid(T)) + "_DynamicInstance", transform());
        go->transform()->SetLocalPosition(engine::Vector3{0, 0, 0});
        return go->AddComponent<T>();
    }
    // Start-up form: found or created, then listed, initialised and registered.
    template <class T>
    static Module* AddStartupModule(GameInstance& gi) {
        T* m = gi.FindModule<T>();
        if (!m) m = gi.CreateModule<T>();
        gi.AddGameModule(m);
        return m;
    }
    static std::array<StartupSlot, 10> DefaultSlots();

    bool IsListed(const Module* m) const;
    template <class Fn>
    void ForEachModule(Fn&& fn);

    static inline GameInstance* s_instance = nullptr;

    UpdateProcesser m_updateProcesser;
    bool m_initFinished = false;
    bool m_modulesCreated = false;
    bool m_released = false;
    std::vector<Module*> baseGameModules;
};
