// The base of every game module: a component that the game instance lists,
// initialises, drives through the update passes it implements and releases.
//
// BaseGameModule<> is the untyped base; BaseGameModule<T> (T the module class
// itself) adds the module singleton Instance and self-registration: a module
// placed in a scene with autoInit set adds itself to the game instance on its
// first frame.
#pragma once

#include "engine/assets/FieldReader.h"
#include "engine/core/Component.h"
#include "framework/core/IUpdate.h"

class GameInstance;

template <class T = void>
class BaseGameModule;

template <>
class BaseGameModule<void> : public engine::Component, public virtual IPassMember {
public:
    virtual void InitGameModule() = 0;
    virtual void LateInitGameModule() {}
    virtual void OnGameFocus(bool focus) {}
    virtual void OnGamePause(bool pause) {}
    virtual void OnGameQuit() {}
    virtual void PreReleaseGameModule() {}
    virtual void ReleaseGameModule() = 0;

    // The pass interfaces' switch: the module component is switched on.
    bool Enabled() const override { return enabled(); }

    // A destroyed module leaves the game instance's lists.
    void OnDestroy() override;

protected:
    // Adds the module to the game instance when there is one.
    static void RegisterWithGameInstance(BaseGameModule<void>* module);

public:
protected:
    BaseGameModule() = default;
    BaseGameModule(const BaseGameModule& o) : engine::Component(o) {}
};

template <class T>
class BaseGameModule : public BaseGameModule<void> {
public:
    static T* Instance() { return s_instance; }

    // Designer field: add itself to the game instance on its first frame.
    bool autoInit = false;

    void Awake() override { s_instance = static_cast<T*>(this); }
    void Start() override {
        if (autoInit) RegisterWithGameInstance(this);
    }
    void OnDestroy() override {
        if (s_instance == static_cast<T*>(this)) s_instance = nullptr;
        BaseGameModule<void>::OnDestroy();
    }
    void ReadFields(engine::FieldReader& reader) override { reader.Read("autoInit", autoInit); }

    // Tests: forget the singleton.
    static void ResetInstance() { s_instance = nullptr; }

protected:
    BaseGameModule() = default;
    BaseGameModule(const BaseGameModule& o) : BaseGameModule<void>(o), autoInit(o.autoInit) {}

private:
    static inline T* s_instance = nullptr;
};
