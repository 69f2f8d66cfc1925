// The global script variables. A game module (the eighth of the game
// instance) that answers IVarManager<> for every script owner: a name that is
// a built-in variable (a read-only view of the game state, one small class
// per name: CurGameMode, CurLevel, TeachState, ...) reads that; any other
// name reads and writes a float kept in the run record of the temporary save
// document (TempSaveData.var), so it lasts as long as the current level run
// and is saved with it. Unknown names read 0; writes to unknown array names
// are dropped; the built-in floats ignore writes. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/BaseGameModule.h"
#include "script/IVarManager.h"

class GameModule_GlobalVar : public BaseGameModule<GameModule_GlobalVar>, public IVarManager<> {
public:
    // The game instance's start-up slot of this module.
    static constexpr size_t kStartupSlot = 7;

    GameModule_GlobalVar() = default;
    GameModule_GlobalVar(const GameModule_GlobalVar& o) : BaseGameModule<GameModule_GlobalVar>(o) {}

    // Registers one instance of every built-in variable under its name.
    void InitGameModule() override;
    void ReleaseGameModule() override {}

    float GetFloat(const std::string& key) override;
    void SetFloat(const std::string& key, float value) override;
    float GetArrFloat(const std::string& key, int32_t index) override;
    void SetArrFloat(const std::string& key, int32_t index, float value) override;

    // The names of the built-in variables (floats, then arrays).
    static std::vector<std::string> BuiltInFloatNames();
    static std::vector<std::string> BuiltInArrayNames();

    // The reads and writes of the global variables, with or without the
    // module: without it only the built-ins answer (stored names read 0 and
    // writes are dropped), so callers need not check for the module.
    static float Read(const std::string& key);
    static void Write(const std::string& key, float value);
    static float ReadArr(const std::string& key, int32_t index);
    static void WriteArr(const std::string& key, int32_t index, float value);

    // Puts this module in the game instance's start-up list and registers
    // its component type.
    static void Install();

private:
    void Register();
    std::map<std::string, std::unique_ptr<IFloat<>>> floats;
    std::map<std::string, std::unique_ptr<IArrayFloat<>>> arrfloats;
};
