// The variables of a script owner that has its own (a module or a game-mode
// system whose scripts use owner type U): a name registered here is answered
// by its own IFloat<U> / IArrayFloat<U> with the owner, every other name by
// the global variables (GameModule_GlobalVar).
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "framework/core/BaseGameModule.h"
#include "framework/core/GameModeBase.h"
#include "script/GameModule_GlobalVar.h"
#include "script/IVarManager.h"

// The variable classes written for owner type U: specialise with a static
// Register(NormalVars<U>&). The default has none.
template <class U>
class NormalVars;
template <class U>
struct OwnerVariables {
    static void Register(NormalVars<U>&) {}
};

template <class U>
class NormalVars : public IVarManager<U> {
public:
    float GetFloat(const std::string& key, U* t) override {
        if (auto it = floats.find(key); it != floats.end()) return it->second->GetFloat(t);
        return GameModule_GlobalVar::Read(key);
    }
    void SetFloat(const std::string& key, float value, U* t) override {
        if (auto it = floats.find(key); it != floats.end()) {
            it->second->SetFloat(value, t);
            return;
        }
        GameModule_GlobalVar::Write(key, value);
    }
    float GetArrFloat(const std::string& key, int32_t index, U* t) override {
        if (auto it = arrFloats.find(key); it != arrFloats.end()) return it->second->GetArrFloat(index, t);
        return GameModule_GlobalVar::ReadArr(key, index);
    }
    void SetArrFloat(const std::string& key, int32_t index, float value, U* t) override {
        if (auto it = arrFloats.find(key); it != arrFloats.end()) {
            it->second->SetArrFloat(index, value, t);
            return;
        }
        GameModule_GlobalVar::WriteArr(key, index, value);
    }

    // A new V under V::kName; fails when the name is taken.
    template <class V>
    void UpdateFloatVar() {
        UpdateFloatVar(std::make_unique<V>());
    }
    template <class V>
    void UpdateFloatVar(std::unique_ptr<V> var) {
        if (Has(V::kName)) throw std::logic_error(std::string("script variable registered twice: ") + V::kName);
        UpdateFloatVar(V::kName, std::move(var));
    }
    // Sets var under key, replacing any.
    void UpdateFloatVar(const std::string& key, std::unique_ptr<IFloat<U>> var) { floats[key] = std::move(var); }
    void UpdateFloatVar(const std::string& key, std::unique_ptr<IArrayFloat<U>> var) {
        arrFloats[key] = std::move(var);
    }
    bool Has(const std::string& key) const { return floats.count(key) || arrFloats.count(key); }
    size_t OwnCount() const { return floats.size() + arrFloats.size(); }

protected:
    // Registers the owner type's own variables.
    void SetupVars() {
        floats.clear();
        arrFloats.clear();
        OwnerVariables<U>::Register(*this);
    }

private:
    std::map<std::string, std::unique_ptr<IFloat<U>>> floats;
    std::map<std::string, std::unique_ptr<IArrayFloat<U>>> arrFloats;
};

// The base of a game module T whose scripts use owner type U.
template <class T, class U>
class NormalVarModule : public BaseGameModule<T>, public NormalVars<U> {
public:
    void InitGameModule() override { this->SetupVars(); }

protected:
    NormalVarModule() = default;
    NormalVarModule(const NormalVarModule& o) : BaseGameModule<T>(o) {}
};

// The same base for a game-mode system instead of a module.
template <class T, class U>
class GameModeSys_NormalVar : public GameModeComponentBase<T>, public NormalVars<U> {
protected:
    GameModeSys_NormalVar() = default;
    GameModeSys_NormalVar(const GameModeSys_NormalVar& o) : GameModeComponentBase<T>(o) {}
    void OnIniting() override { this->SetupVars(); }
};
