/*
 * Answers named script floats from three sources: small classes that compute a value from live
 * game state, the temporary save record, and a second set of the same classes used while no module
 * instance exists. Two static tables pair each built-in name with a factory, and both the module's
 * maps and the fallback's are filled from them, so one table entry serves both. The static Read,
 * Write, ReadArr and WriteArr choose the route anew on each call. The built-ins keep no values of
 * their own, so either set gives the same answer for the same game state.
 */
#include "script/GameModule_GlobalVar.h"

#include <functional>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "framework/core/GameInstance.h"
#include "framework/core/GameModeBase.h"
#include "framework/core/World.h"
#include "framework/ui/UIModule.h"
#include "player/save/GameSaveData.h"
#include "player/save/SaveDataModule.h"
#include "player/save/SaveRecords.h"
#include "script/ScriptGameState.h"
#include "script/ScriptMath.h"

// ---- the built-in variables ---------------------------------------------------------

namespace ScriptVars {

// Null when there is no world or the world has no current mode; callers must test the result.
GameModeBase<>* CurrentMode() {
    World* w = World::Current();
    return w ? w->CurGameMode() : nullptr;
}

// An unset hook gives an empty optional, so callers need only test the optional.
std::optional<ScriptBattleProgress> Battle() {
    auto& f = ScriptGameState::Get().battle;
    return f ? f() : std::nullopt;
}

// The page id of the current game mode: 6000 loading, 6010 main menu, 6020 battle.
class CurGameMode : public IFloat<> {
public:
    float GetFloat() override {
        GameModeBase<>* mode = CurrentMode();
        return mode ? static_cast<float>(static_cast<int32_t>(mode->PageType())) : 0.0f;
    }
};

// The four drag coordinates are read at the call with no check that a drag is under way, so they
// give whatever TeachCombineTower holds at that moment.
class CurDargStartX : public IFloat<> {
public:
    float GetFloat() override { return static_cast<float>(TeachCombineTower::start.x); }
};
class CurDargStartY : public IFloat<> {
public:
    float GetFloat() override { return static_cast<float>(TeachCombineTower::start.y); }
};
class CurDargEndX : public IFloat<> {
public:
    float GetFloat() override { return static_cast<float>(TeachCombineTower::end.x); }
};
class CurDargEndY : public IFloat<> {
public:
    float GetFloat() override { return static_cast<float>(TeachCombineTower::end.y); }
};

class MaxMonsterProgress : public IFloat<> {
public:
    float GetFloat() override {
        auto& f = ScriptGameState::Get().maxMonsterProgress;
        // Battle() is asked before the hook is called, so outside a battle the result is 0
        // whatever the hook would return.
        return f && Battle() ? f() : 0.0f;
    }
};

// The page the player sees: the topmost full page, else the game mode's.
class CurPage : public IFloat<> {
public:
    float GetFloat() override {
        // With a UI module its answer is final; the game mode's page is used only when there is no
        // such module.
        if (UIModule* ui = UIModule::Instance()) return static_cast<float>(static_cast<int32_t>(ui->CurUIPageType()));
        GameModeBase<>* mode = CurrentMode();
        return mode ? static_cast<float>(static_cast<int32_t>(mode->PageType())) : 0.0f;
    }
};

// Scaled seconds since the current game mode started.
class GameTime : public IFloat<> {
public:
    float GetFloat() override {
        GameModeBase<>* mode = CurrentMode();
        return mode ? engine::Time::time() - mode->StartTime() : 0.0f;
    }
};

// Outside a battle this, CurWave and CurGroup read -1, which differs from the 0 of an unknown
// name. A float holds whole numbers exactly only up to 16,777,216, so a larger level id could be
// rounded.
class CurLevel : public IFloat<> {
public:
    float GetFloat() override {
        auto b = Battle();
        return b ? static_cast<float>(b->passID) : -1.0f;
    }
};
class CurWave : public IFloat<> {
public:
    float GetFloat() override {
        auto b = Battle();
        return b ? static_cast<float>(b->realWaveIndex) : -1.0f;
    }
};
class CurGroup : public IFloat<> {
public:
    float GetFloat() override {
        auto b = Battle();
        return b ? static_cast<float>(b->realGroupIndex) : -1.0f;
    }
};

// 0 while the player plays the highest unlocked level.
class SettlementState : public IFloat<> {
public:
    float GetFloat() override {
        const GameSaveData* g = SaveDataModule::GameSave();
        if (!g) return 0.0f;
        // The unlocked level is widened before subtracting, so two 32-bit levels cannot overflow:
        // unlocked 12 with selected 10 gives 2. A missing save also reads 0, so 0 alone does not
        // prove that the highest level is selected.
        return static_cast<float>(static_cast<int64_t>(g->playerUnlockedLv) - g->playerSelectedLv);
    }
};

// Element i is the saved state of tutorial i; a write sets it (truncated, not
// saved here: the document is written by whoever finishes a step).
class TeachState : public IArrayFloat<> {
public:
    // The index is passed on unchecked; without a tutorial save every index reads 0.
    float GetArrFloat(int32_t index) override {
        const TeachSaveData* t = SaveDataModule::TeachSave();
        return t ? static_cast<float>(t->GetState(index)) : 0.0f;
    }
    void SetArrFloat(int32_t index, float value) override {
        if (TeachSaveData* t = SaveDataModule::TeachSave()) t->SetState(index, ScriptMath::ToInt(value));
    }
};

template <class B>
struct Entry {
    // Only the pointer is kept, so the text must outlive the table, as string literals do.
    const char* name;
    // Each call makes a new object, so the module and the fallback own separate instances.
    std::function<std::unique_ptr<B>()> make;
};

// B is the interface and V the class behind the name. Deleting a V through B works because both
// interfaces have virtual destructors.
template <class B, class V>
Entry<B> Make(const char* name) {
    return {name, [] { return std::unique_ptr<B>(new V()); }};
}

// Built on the first call, so it is ready whatever order other static objects start in. A new
// float variable needs an entry here under a unique name: the maps are filled with emplace, which
// keeps the first entry and silently drops a later duplicate.
const std::vector<Entry<IFloat<>>>& FloatTable() {
    static const std::vector<Entry<IFloat<>>> table = {
        Make<IFloat<>, CurGameMode>("CurGameMode"),
        Make<IFloat<>, CurDargStartX>("CurDargStartX"),
        Make<IFloat<>, CurDargStartY>("CurDargStartY"),
        Make<IFloat<>, CurDargEndX>("CurDargEndX"),
        Make<IFloat<>, CurDargEndY>("CurDargEndY"),
        Make<IFloat<>, MaxMonsterProgress>("MaxMonsterProgress"),
        Make<IFloat<>, CurPage>("CurPage"),
        Make<IFloat<>, GameTime>("GameTime"),
        Make<IFloat<>, CurLevel>("CurLevel"),
        Make<IFloat<>, CurWave>("CurWave"),
        Make<IFloat<>, CurGroup>("CurGroup"),
        Make<IFloat<>, SettlementState>("SettlementState"),
    };
    return table;
}

// Arrays have their own map, so GetFloat("TeachState") does not reach this entry and looks for a
// stored float instead.
const std::vector<Entry<IArrayFloat<>>>& ArrayTable() {
    static const std::vector<Entry<IArrayFloat<>>> table = {
        Make<IArrayFloat<>, TeachState>("TeachState"),
    };
    return table;
}

// The built-ins answer without the module too (they hold no state).
struct Fallback {
    std::map<std::string, std::unique_ptr<IFloat<>>> floats;
    std::map<std::string, std::unique_ptr<IArrayFloat<>>> arrays;
    static Fallback& Get() {
        static Fallback f = [] {
            Fallback x;
            for (const auto& e : FloatTable()) x.floats.emplace(e.name, e.make());
            for (const auto& e : ArrayTable()) x.arrays.emplace(e.name, e.make());
            return x;
        }();
        return f;
    }
};

}  // namespace ScriptVars

// ---- the module ---------------------------------------------------------------------------

void GameModule_GlobalVar::InitGameModule() {
    // The module may be initialised before its Awake ran (created and listed in one step).
    if (Instance() == nullptr) Awake();
    Register();
}

// Clearing first lets a repeated initialisation rebuild everything, since emplace would keep the
// old objects. Those objects are destroyed here, so no pointer to one may be held across this
// call.
void GameModule_GlobalVar::Register() {
    floats.clear();
    arrfloats.clear();
    for (const auto& e : ScriptVars::FloatTable()) floats.emplace(e.name, e.make());
    for (const auto& e : ScriptVars::ArrayTable()) arrfloats.emplace(e.name, e.make());
}

// A built-in name hides a stored float of the same name, because the save record is searched only
// after the map misses.
float GameModule_GlobalVar::GetFloat(const std::string& key) {
    if (auto it = floats.find(key); it != floats.end()) return it->second->GetFloat();
    if (const TempSaveData* t = SaveDataModule::TempSave())
        if (const float* v = t->var.Find(key)) return *v;
    return 0.0f;
}

void GameModule_GlobalVar::SetFloat(const std::string& key, float value) {
    if (auto it = floats.find(key); it != floats.end()) it->second->SetFloat(value);
    if (TempSaveData* t = SaveDataModule::TempSave()) t->var.Set(key, value);
}

float GameModule_GlobalVar::GetArrFloat(const std::string& key, int32_t index) {
    auto it = arrfloats.find(key);
    return it == arrfloats.end() ? 0.0f : it->second->GetArrFloat(index);
}

void GameModule_GlobalVar::SetArrFloat(const std::string& key, int32_t index, float value) {
    if (auto it = arrfloats.find(key); it != arrfloats.end()) it->second->SetArrFloat(index, value);
}

// Reads the table rather than the module's map, so the names are available before any module
// exists, in table order.
std::vector<std::string> GameModule_GlobalVar::BuiltInFloatNames() {
    std::vector<std::string> names;
    for (const auto& e : ScriptVars::FloatTable()) names.push_back(e.name);
    return names;
}

std::vector<std::string> GameModule_GlobalVar::BuiltInArrayNames() {
    std::vector<std::string> names;
    for (const auto& e : ScriptVars::ArrayTable()) names.push_back(e.name);
    return names;
}

float GameModule_GlobalVar::Read(const std::string& key) {
    if (GameModule_GlobalVar* m = Instance()) return m->GetFloat(key);
    auto& f = ScriptVars::Fallback::Get().floats;
    auto it = f.find(key);
    return it == f.end() ? 0.0f : it->second->GetFloat();
}

// The fallback is not consulted here because its float classes all inherit the empty SetFloat.
void GameModule_GlobalVar::Write(const std::string& key, float value) {
    if (GameModule_GlobalVar* m = Instance()) m->SetFloat(key, value);
}

float GameModule_GlobalVar::ReadArr(const std::string& key, int32_t index) {
    if (GameModule_GlobalVar* m = Instance()) return m->GetArrFloat(key, index);
    auto& a = ScriptVars::Fallback::Get().arrays;
    auto it = a.find(key);
    return it == a.end() ? 0.0f : it->second->GetArrFloat(index);
}

// Unlike Write, this does use the fallback, because TeachState accepts writes. The value goes to
// the tutorial save, not the variable object, so a module created later reads the same state.
void GameModule_GlobalVar::WriteArr(const std::string& key, int32_t index, float value) {
    if (GameModule_GlobalVar* m = Instance()) {
        m->SetArrFloat(key, index, value);
        return;
    }
    auto& a = ScriptVars::Fallback::Get().arrays;
    if (auto it = a.find(key); it != a.end()) it->second->SetArrFloat(index, value);
}

void GameModule_GlobalVar::Install() {
    GameInstance::SetStartupModule<GameModule_GlobalVar>(kStartupSlot, "GameModule_GlobalVar");
    engine::RegisterComponentType<GameModule_GlobalVar>("GameModule_GlobalVar");
}
