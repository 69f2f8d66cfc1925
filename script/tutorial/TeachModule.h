// The tutorial module: runs the tutorials of TblTeach. It keeps the rows that
// may still start, tests their start conditions every frame while no
// tutorial script runs and starts the first that holds (walking its list
// from the end); the script's SetTeachState records the progress in the save
// document "TeachData". ForceTeach / GameTeach tell the rest of the game
// whether a forced (battle) tutorial is unfinished. The module is its
// scripts' owner and variable source.
//
// A tutorial whose script fails (an unknown keyword, a page that could not
// open) is stopped, logged with the script and line, and not offered again
// until the game restarts: it never restarts in a loop.
#pragma once

#include <string>
#include <vector>

#include "config/records/TeachConfig.h"
#include "framework/events/EventModule.h"
#include "framework/core/IUpdate.h"
#include "script/NormalVarModule.h"
#include "script/QuarnScript.h"

class TeachModule : public NormalVarModule<TeachModule, TeachModule>, public IVarManager<>, public IUpdate {
public:
    TeachModule() = default;
    TeachModule(const TeachModule& o) : NormalVarModule<TeachModule, TeachModule>(o) {}

    static bool ForceTeach();
    static bool GameTeach();

    void InitGameModule() override;
    void ReleaseGameModule() override;
    bool Enabled() const override { return m_enabled && BaseGameModule<TeachModule>::Enabled(); }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    void OnUpdate(float delta) override;

    bool Call(const cfg::TeachConfig& config);
    bool Call(const std::string& key);
    void Clear() { _script.Clear(); }

    const cfg::TeachConfig* CurTeach() const { return curTeach; }
    bool Pause() const { return _pause; }
    void Pause(bool pause) { _pause = pause; }
    bool Running() const { return !_pause && !_script.End(); }
    const std::vector<const cfg::TeachConfig*>& Open() const { return _open; }
    QuarnScript<TeachModule>& Script() { return _script; }

    // SetTeachState: the current tutorial's state, written to "TeachData" at once.
    void SetTeachState(int32_t state);

    float GetFloat(const std::string& key) override { return NormalVars<TeachModule>::GetFloat(key, this); }
    void SetFloat(const std::string& key, float value) override { NormalVars<TeachModule>::SetFloat(key, value, this); }
    float GetArrFloat(const std::string& key, int32_t index) override {
        return NormalVars<TeachModule>::GetArrFloat(key, index, this);
    }
    void SetArrFloat(const std::string& key, int32_t index, float value) override {
        NormalVars<TeachModule>::SetArrFloat(key, index, value, this);
    }
    using NormalVars<TeachModule>::GetFloat;
    using NormalVars<TeachModule>::SetFloat;
    using NormalVars<TeachModule>::GetArrFloat;
    using NormalVars<TeachModule>::SetArrFloat;

    // The loading step's binding: adds the module to the game instance.
    static void BindLoading();

private:
    static std::vector<const cfg::TeachConfig*> Rows();
    static int32_t StateOf(int32_t id);
    void OnLevelStart();
    bool TryStart(const cfg::TeachConfig& config);

    std::vector<const cfg::TeachConfig*> _open;
    QuarnScript<TeachModule> _script;
    const cfg::TeachConfig* curTeach = nullptr;
    bool _pause = false;
    bool m_enabled = true;
    GameEventDeliver<E_GameEvent::LevelStart> m_levelStart;
    bool m_listening = false;
};

// SetTeachState state: only for the tutorial module's scripts.
class SetTeachState : public IInstructionHandler<TeachModule> {
public:
    static constexpr const char* kName = "SetTeachState";
    void Start(InstructionData<TeachModule>& data) override;
};

template <>
struct OwnerInstructionHandlers<TeachModule> {
    static void Register(InstructionHandlerRegistry<TeachModule>& r);
};
