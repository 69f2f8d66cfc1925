/*
 * Decides which tutorial may start, runs its script and records how far it got. InitGameModule
 * builds the list _open from the config table and the save; OnUpdate either advances the running
 * script or, when none runs, tries the listed rows, and OnLevelStart puts begun rows back. A
 * script reports progress through SetTeachState, which writes to whatever row curTeach points to.
 */
#include "script/tutorial/TeachModule.h"

#include <algorithm>

#include "config/tables/Tables.h"
#include "engine/core/Time.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/GameInstance.h"
#include "framework/loading/LoadingNeighbours.h"
#include "player/save/SaveDataModule.h"
#include "script/ScriptMath.h"

void OwnerInstructionHandlers<TeachModule>::Register(InstructionHandlerRegistry<TeachModule>& r) {
    r.Add<SetTeachState>();
}

void SetTeachState::Start(InstructionData<TeachModule>& data) {
    const int32_t state = ScriptMath::ToInt(data.GetFloat(0));
    // The instruction ends within Start, even when there is no owner to take the state.
    data.End = true;
    if (TeachModule* owner = data.Data()) owner->SetTeachState(state);
}

// _open keeps these pointers and compares them by address, so the table rows must stay in place
// while the module uses them.
std::vector<const cfg::TeachConfig*> TeachModule::Rows() {
    std::vector<const cfg::TeachConfig*> rows;
    if (const cfg::Tables* t = DataTableModule::Tables())
        for (const cfg::TeachConfig& row : t->TblTeach.DataList()) rows.push_back(&row);
    return rows;
}

int32_t TeachModule::StateOf(int32_t id) {
    const TeachSaveData* save = SaveDataModule::TeachSave();
    // Without a loaded save a tutorial reads as not started, so ForceTeach and GameTeach then
    // count a forced row as unfinished.
    return save ? save->GetState(id) : 0;
}

bool TeachModule::ForceTeach() {
    TeachModule* m = Instance();
    if (!m || !m->Enabled()) return false;
    for (const cfg::TeachConfig* row : Rows())
        if (row->Force && StateOf(row->Id) < TeachSaveData::kFinished) return true;
    return false;
}

bool TeachModule::GameTeach() {
    TeachModule* m = Instance();
    if (!m || !m->Enabled()) return false;
    for (const cfg::TeachConfig* row : Rows())
        if (row->Force && row->Mode == cfg::E_TeachMode::Game && StateOf(row->Id) < TeachSaveData::kFinished)
            return true;
    return false;
}

void TeachModule::InitGameModule() {
    NormalVarModule<TeachModule, TeachModule>::InitGameModule();
    _open.clear();
    curTeach = nullptr;
    for (const cfg::TeachConfig* row : Rows()) {
        if (row->CheckType != cfg::E_ScriptCheckType::Update) continue;
        const int32_t s = StateOf(row->Id);
        // A row at state 3 is listed here if it resets at game start; one that resets at level
        // start waits for OnLevelStart.
        if (s == 0 || (s < TeachSaveData::kFinished && row->ResetType == cfg::E_ScriptResetType::GameStart))
            _open.push_back(row);
    }
    // InitGameModule can run again without a release; the flag keeps the listener from being added
    // twice.
    if (!m_listening) {
        m_levelStart = GameEventDeliver<E_GameEvent::LevelStart>::FromClosure([this] { OnLevelStart(); });
        EventModule::AddListener<E_GameEvent::LevelStart>(m_levelStart);
        m_listening = true;
    }
}

void TeachModule::ReleaseGameModule() {
    if (m_listening) EventModule::RemoveListener<E_GameEvent::LevelStart>(m_levelStart);
    m_listening = false;
    _script.Clear();
}

void TeachModule::OnLevelStart() {
    for (const cfg::TeachConfig* row : Rows()) {
        const int32_t s = StateOf(row->Id);
        if (s < 1 || s > 9) continue;
        if (row->ResetType != cfg::E_ScriptResetType::LevelStart || row->CheckType != cfg::E_ScriptCheckType::Update)
            continue;
        // A row that was listed at an earlier level start and has not started yet must not be
        // listed twice.
        if (std::find(_open.begin(), _open.end(), row) != _open.end()) continue;
        _open.push_back(row);
    }
}

void TeachModule::OnUpdate(float) {
    if (_pause) return;
    if (!_script.End()) {
        // Copied before the script runs, so the error message does not depend on curTeach
        // afterwards.
        const std::string key = curTeach ? curTeach->Key : std::string();
        try {
            _script.Update(engine::Time::unscaledDeltaTime());
        } catch (const ScriptRunError& e) {
            // The tutorial stops; it left _open when it started, so it is not
            // tried again in this game.
            LogUtil::Error("[Teach] tutorial " + key + " stopped: " + e.what());
            _script.Clear();
        }
        return;
    }
    curTeach = nullptr;
    // Walking from the end makes the swap removal below skip nothing. With A, B, C, D, removing B
    // moves D into its slot, and D has already been tested.
    for (size_t i = _open.size(); i-- > 0;) {
        const cfg::TeachConfig* row = _open[i];
        const bool finished = StateOf(row->Id) >= TeachSaveData::kFinished;
        bool started = false;
        if (!finished) started = TryStart(*row);
        if (finished || started) {
            _open[i] = _open.back();
            _open.pop_back();
        }
        if (started) break;
    }
}

bool TeachModule::TryStart(const cfg::TeachConfig& row) {
    std::shared_ptr<const ScriptConfig> config;
    if (!ScriptUtil::TryGetConfig(row.Script, config) || !config) return false;
    if (!config->Condition().GetBool(*static_cast<IVarManager<>*>(this))) return false;
    curTeach = &row;
    LogUtil::Info("[Teach] tutorial " + row.Key + " started");
    _script.Init(config, this);
    try {
        // The first step runs in the same frame, and SetTeachState may be called in it, so
        // curTeach is set above.
        _script.Update(0.0f);
    } catch (const ScriptRunError& e) {
        LogUtil::Error("[Teach] tutorial " + row.Key + " stopped: " + e.what());
        _script.Clear();
    }
    // A script that failed in its first step still counts as started; OnUpdate then drops the row
    // instead of trying it every frame.
    return true;
}

bool TeachModule::Call(const cfg::TeachConfig& config) {
    // One script runs at a time, so a call during another tutorial is refused, not queued.
    if (!_script.End()) return false;
    if (StateOf(config.Id) >= TeachSaveData::kFinished) return false;
    std::shared_ptr<const ScriptConfig> script;
    if (!ScriptUtil::TryGetConfig(config.Script, script) || !script) return false;
    if (!script->Condition().GetBool(*static_cast<IVarManager<>*>(this))) return false;
    return TryStart(config);
}

bool TeachModule::Call(const std::string& key) {
    if (!Enabled()) return false;
    const cfg::Tables* t = DataTableModule::Tables();
    const cfg::TeachConfig* row = t ? t->TblTeach.GetByKey(key) : nullptr;
    // Missing tables and an unknown key both give false.
    return row ? Call(*row) : false;
}

void TeachModule::SetTeachState(int32_t state) {
    // Without a current tutorial there is no row to record the state under.
    if (!curTeach) return;
    SaveDataModule* saves = SaveDataModule::Instance();
    TeachSaveData* save = SaveDataModule::TeachSave();
    if (!save) {
        LogUtil::Error("[Teach] tutorial state " + std::to_string(state) + " of " + curTeach->Key +
                       " not recorded: the tutorial save is not loaded");
        return;
    }
    save->SetState(curTeach->Id, state);
    LogUtil::Info("[Teach] tutorial " + curTeach->Key + " state " + std::to_string(state));
    if (saves) saves->teachStrategy.SaveData();
}

void TeachModule::BindLoading() {
    LoadingNeighbours::Get().addTeachModule = [](bool enabled) {
        GameInstance* game = GameInstance::Instance();
        if (!game) {
            LogUtil::Error("[Teach] no game instance: the tutorial module is not added");
            return;
        }
        TeachModule* m = game->AddGameModule<TeachModule>();
        m->SetEnabled(enabled);
    };
}
